/*
 * Draws the arrow straight onto the screen and keeps the pixels it covers, so that a move can put
 * them back before it saves and covers the next spot. Position, saved background, busy count and
 * button record live in one shared state object. The driver's callback changes it only while the
 * cursor is shown and the busy count is zero; any other event is dropped whole, position included.
 */
#include "display/cursor.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "display/screen_primitives.h"
#include "machine/machine.h"

namespace zemrak {
namespace {

// The arrow, one string per row of the 17 x 22 box: W white body, G grey edge, L lighter grey
// where the edge turns, anything else transparent. The tip is at column 4, row 3.
constexpr std::array<std::string_view, kCursorHeight> kArrow = {
    ".................",  //
    ".................",  //
    ".................",  //
    "....G............",  //
    "....GG...........",  //
    "....GWG..........",  //
    "....GWWG.........",  //
    "....GWWWG........",  //
    "....GWWWWG.......",  //
    "....GWWWWWG......",  //
    "....GWWWWWWG.....",  //
    "....GWWWWWWWG....",  //
    "....GWWWWWWWWG...",  //
    "....GWWWWWWWWWG..",  //
    "....GWWWWWWGGGGL.",  //
    "....GWWWGWWG.....",  //
    "....GWWGLGWWG....",  //
    "....GWGL..GWWG...",  //
    "....GGL...GWWG...",  //
    "....GL.....GWWG..",  //
    "...........GWWG..",  //
    "............GG...",  //
};

constexpr Pixel kArrowWhite = 0x7FFF;
constexpr Pixel kArrowEdge = 0x5EF7;
// Each component is 24 of 31, one step above the 23 of kArrowEdge.
constexpr Pixel kArrowEdgeLight = 0x6318;

ImageBlock MakeCursorImage() {
  ImageBlock image(kCursorWidth, kCursorHeight);
  for (int y = 0; y < kCursorHeight; ++y) {
    for (int x = 0; x < kCursorWidth; ++x) {
      switch (kArrow[y][x]) {
        case 'W':
          image.At(x, y) = kArrowWhite;
          break;
        case 'G':
          image.At(x, y) = kArrowEdge;
          break;
        case 'L':
          image.At(x, y) = kArrowEdgeLight;
          break;
        // A new ImageBlock is all 0, so the pixels skipped here are already transparent.
        default:
          break;
      }
    }
  }
  return image;
}

struct CursorState {
  ImageBlock save{kCursorWidth, kCursorHeight};
  std::int16_t x = kCursorParkedX;
  std::int16_t y = kCursorParkedY;
  bool shown = false;
  std::uint8_t screen_busy = 0;
  MouseState mouse;
};

CursorState& State() {
  static CursorState state;
  return state;
}

}  // namespace

MouseState& TheMouseState() { return State().mouse; }

const ImageBlock& CursorImage() {
  static const ImageBlock image = MakeCursorImage();
  return image;
}

ImageBlock& CursorSave() { return State().save; }

CursorPosition TheCursorPosition() { return {State().x, State().y}; }

void SetCursorPosition(std::int16_t x, std::int16_t y) {
  State().x = x;
  State().y = y;
}

bool CursorShown() { return State().shown; }

std::uint8_t ScreenBusy() { return State().screen_busy; }
void RaiseScreenBusy() { ++State().screen_busy; }
void LowerScreenBusy() { --State().screen_busy; }

void InstallCursor() {
  CursorState& state = State();
  state.x = kCursorStartX;
  state.y = kCursorStartY;
  // The background must be read before the arrow is drawn, or the first move would put an arrow
  // back.
  RawGetImage(state.x, state.y, kCursorWidth, kCursorHeight, state.save);
  state.shown = true;
  state.mouse.pending = false;
  RawPutImageTransparent(state.x, state.y, CursorImage());
}

void MoveCursor(std::int16_t x, std::int16_t y) {
  CursorState& state = State();
  // The old background goes back before the new one is read: where the two boxes overlap, the save
  // would otherwise pick up pieces of the arrow.
  RawPutImage(state.x, state.y, state.save);
  state.x = x;
  state.y = y;
  RawGetImage(x, y, kCursorWidth, kCursorHeight, state.save);
  RawPutImageTransparent(x, y, CursorImage());
}

void MouseCallback(std::uint16_t bits, std::int16_t x_units, std::int16_t y_units) {
  CursorState& state = State();
  // Tested before busy raises the count, which would otherwise make every event look like an
  // overlap.
  if (state.screen_busy != 0 || !state.shown) return;
  MouseState& mouse = state.mouse;
  mouse.pending = true;
  ScreenBusyScope busy;
  const auto x = static_cast<std::int16_t>(x_units / 8);
  const auto y = static_cast<std::int16_t>(y_units / 8);
  std::uint8_t pressed = 0;
  // With both press bits set, the left button wins.
  if (bits & kMouseLeftPressed) {
    pressed = 1;
  } else if (bits & kMouseRightPressed) {
    pressed = 2;
  }
  if (pressed != 0) {
    mouse.released = 0;
    mouse.pressed = pressed;
    mouse.double_click = false;
    const std::uint32_t now = TheMachine().TimerClock();
    // Unsigned subtraction survives a wrap of the clock: now 5 and last_time 0xFFFFFFFB give 10.
    // The stamp is renewed after a double click too, so a third quick press counts as another.
    if (pressed == mouse.last_button && now - mouse.last_time <= kDoubleClickPeriods) {
      mouse.double_click = true;
    }
    mouse.last_time = now;
    mouse.last_button = pressed;
  } else if (bits & (kMouseLeftReleased | kMouseRightReleased)) {
    // last_button and last_time stay, so the next press can still pair with the one before this
    // release.
    mouse.double_click = false;
    mouse.pressed = 0;
    mouse.released = (bits & kMouseLeftReleased) ? 1 : 2;
  }
  MoveCursor(x, y);
}

void ResetCursor() {
  CursorState& state = State();
  state.x = kCursorParkedX;
  state.y = kCursorParkedY;
  state.shown = false;
  state.screen_busy = 0;
  state.mouse = MouseState{};
  std::fill_n(state.save.Pixels(), state.save.PixelCount(), kTransparent);
}

}  // namespace zemrak
