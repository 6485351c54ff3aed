/*
 * Each function fills in one SDL event and pushes it onto SDL's queue, where the code that polls
 * for events finds it. The events start zeroed, so fields not set here stay 0. A key press and the
 * text it makes are separate events, pushed by separate calls.
 */
#include "support/sdl/desktop_input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace zemrak {

void PushDesktopKeyDown(std::uint16_t usb_usage, DesktopModifiers modifiers, bool repeat) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = static_cast<SDL_Scancode>(usb_usage);
  // The symbol follows from SDL's current key map, so it agrees with the physical key given.
  event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
  int mod = KMOD_NONE;
  if (modifiers.shift) mod |= KMOD_LSHIFT;
  if (modifiers.ctrl) mod |= KMOD_LCTRL;
  if (modifiers.left_alt) mod |= KMOD_LALT;
  if (modifiers.num_lock) mod |= KMOD_NUM;
  event.key.keysym.mod = static_cast<Uint16>(mod);
  SDL_PushEvent(&event);
}

void PushDesktopText(std::string_view utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // One byte is kept for the closing zero, which the zeroed event already holds: 40 bytes of text
  // are cut to 31.
  const std::size_t n = std::min(utf8.size(), sizeof event.text.text - 1);
  std::memcpy(event.text.text, utf8.data(), n);
  SDL_PushEvent(&event);
}

void PushDesktopPointer(int window_x, int window_y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = window_x;
  event.motion.y = window_y;
  SDL_PushEvent(&event);
}

void PushDesktopButton(int button, bool pressed, int window_x, int window_y) {
  SDL_Event event{};
  event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  // A number other than 1 counts as the right button.
  event.button.button = button == 1 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
  event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = window_x;
  event.button.y = window_y;
  SDL_PushEvent(&event);
}

void PushDesktopClose() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

}  // namespace zemrak
