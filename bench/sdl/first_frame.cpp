// The yardstick of the reader's start: a minimal SDL2 program that opens a window and presents one
// frame, the way a small program would. It shows a 640 x 480 frame of 0xRRGGBB words read from a
// file, scaled by a whole factor into a window of the given size as the reader does (centred,
// black around it), and then waits until it is closed or terminated. By default it presents the
// way the reader does, through the window's own surface (the window system's shared memory, no
// graphics renderer); with "renderer" through a renderer and a streaming texture instead. With
// "fullscreen" the window asks for the desktop's full screen from the start.
//   zemrak_first_frame FRAME_FILE WINDOW_WIDTH WINDOW_HEIGHT [fullscreen] [renderer]
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The frame scaled by the largest whole factor into the window's surface, black around it.
bool PresentThroughTheSurface(SDL_Window* window, const std::vector<std::uint32_t>& frame) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  // The frame's words are the surface's pixels as they come (the X server's 24-bit visual).
  if (!surface || surface->format->format != SDL_PIXELFORMAT_RGB888) return false;
  const int scale = std::max(1, std::min(surface->w / kWidth, surface->h / kHeight));
  const int left = (surface->w - kWidth * scale) / 2, top = (surface->h - kHeight * scale) / 2;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  for (int y = 0; y < kHeight * scale; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                 std::size_t(top + y) * surface->pitch) +
                left;
    const std::uint32_t* from = frame.data() + std::size_t(y / scale) * kWidth;
    for (int x = 0; x < kWidth * scale; ++x) row[x] = from[x / scale];
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return SDL_UpdateWindowSurface(window) == 0;
}

bool PresentThroughARenderer(SDL_Window* window, const std::vector<std::uint32_t>& frame) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                  : nullptr;
  if (!texture) return false;
  SDL_UpdateTexture(texture, nullptr, frame.data(), kWidth * 4);
  int window_width = 0, window_height = 0;
  SDL_GetRendererOutputSize(renderer, &window_width, &window_height);
  const int scale = std::max(1, std::min(window_width / kWidth, window_height / kHeight));
  const SDL_Rect target{(window_width - kWidth * scale) / 2, (window_height - kHeight * scale) / 2,
                        kWidth * scale, kHeight * scale};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &target);
  SDL_RenderPresent(renderer);
  return true;  // the renderer and the texture go with the window
}

}  // namespace

int main(int argc, char** argv) {
  bool fullscreen = false, renderer = false, usage = argc < 4;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "fullscreen") == 0) {
      fullscreen = true;
    } else if (std::strcmp(argv[i], "renderer") == 0) {
      renderer = true;
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::fprintf(stderr,
                 "usage: zemrak_first_frame FRAME_FILE WINDOW_WIDTH WINDOW_HEIGHT [fullscreen] "
                 "[renderer]\n");
    return 2;
  }
  std::vector<std::uint32_t> frame(kWidth * kHeight);
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file || std::fread(frame.data(), 4, frame.size(), file) != frame.size()) return 1;
  std::fclose(file);
  const int window_width = std::atoi(argv[2]);
  const int window_height = std::atoi(argv[3]);

  // The window's surface is the window system's own, as the reader has it.
  if (!renderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("first frame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_width,
                       window_height, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!window) return 1;
  if (!(renderer ? PresentThroughARenderer(window, frame) : PresentThroughTheSurface(window, frame)))
    return 1;

  for (SDL_Event event; SDL_WaitEvent(&event);) {
    if (event.type == SDL_QUIT) break;
    // A window made larger (full screen) is drawn again at its new size.
    if (!renderer && event.type == SDL_WINDOWEVENT &&
        (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
         event.window.event == SDL_WINDOWEVENT_EXPOSED)) {
      PresentThroughTheSurface(window, frame);
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
