// The yardstick of the reader's start: a minimal SDL2 program that opens a window, a renderer and
// a streaming texture, and presents one frame, the way a small program would. It shows a 640 x 480
// frame of 0xRRGGBB words read from a file, scaled by a whole factor into a window of the given
// size as the reader does (centred, black around it), and then waits until it is closed or
// terminated. With "fullscreen" the window asks for the desktop's full screen from the start.
//   zemrak_first_frame FRAME_FILE WINDOW_WIDTH WINDOW_HEIGHT [fullscreen]
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const bool fullscreen = argc == 5 && std::strcmp(argv[4], "fullscreen") == 0;
  if (argc != 4 && !fullscreen) {
    std::fprintf(stderr,
                 "usage: zemrak_first_frame FRAME_FILE WINDOW_WIDTH WINDOW_HEIGHT [fullscreen]\n");
    return 2;
  }
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  std::vector<std::uint32_t> frame(kWidth * kHeight);
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file || std::fread(frame.data(), 4, frame.size(), file) != frame.size()) return 1;
  std::fclose(file);
  int window_width = std::atoi(argv[2]);
  int window_height = std::atoi(argv[3]);

  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("first frame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width,
                       window_height, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                  : nullptr;
  if (!texture) return 1;
  SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 4);
  SDL_GetRendererOutputSize(renderer, &window_width, &window_height);
  const int scale = std::max(1, std::min(window_width / kWidth, window_height / kHeight));
  const SDL_Rect target{(window_width - kWidth * scale) / 2, (window_height - kHeight * scale) / 2,
                        kWidth * scale, kHeight * scale};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);

  for (SDL_Event event; SDL_WaitEvent(&event);) {
    if (event.type == SDL_QUIT) break;
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
