/*
 * Opens the screen during construction and exposes the installed machine's own pixels, so writing
 * through the span changes the screen.
 */
#include "support/headless_screen.h"

namespace zemrak::test_support {

HeadlessScreen::HeadlessScreen() : installed_(InstalledMachine::Screen::Open) {}

std::span<std::uint16_t> HeadlessScreen::screen() {
  return {installed_.Machine().ScreenPixels(), std::size_t{kScreenWidth} * kScreenHeight};
}

}  // namespace zemrak::test_support
