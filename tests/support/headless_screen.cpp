/*
 * The machine passes to InstallMachine, and the plain pointer kept here is how the pixels are
 * reached until the destructor installs nullptr.
 */
#include "support/headless_screen.h"

#include <memory>

#include "display/cursor.h"

namespace zemrak::test_support {

HeadlessScreen::HeadlessScreen() {
  auto owned = std::make_unique<HeadlessMachine>();
  // Taken before the move below, which leaves owned empty.
  machine_ = owned.get();
  machine_->OpenScreen();
  InstallMachine(std::move(owned));
  ResetCursor();
}

HeadlessScreen::~HeadlessScreen() {
  ResetCursor();
  InstallMachine(nullptr);
}

std::span<std::uint16_t> HeadlessScreen::screen() {
  return {machine_->ScreenPixels(), std::size_t{kScreenWidth} * kScreenHeight};
}

}  // namespace zemrak::test_support
