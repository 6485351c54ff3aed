/*
 * Gives a new headless machine to the installer and keeps a plain pointer to it, usable while that
 * machine stays installed.
 */
#include "support/installed_machine.h"

#include <memory>

#include "display/cursor.h"

namespace zemrak::test_support {

InstalledMachine::InstalledMachine(Screen screen) {
  ResetCursor();
  auto owned = std::make_unique<HeadlessMachine>();
  // Taken before the move below empties owned.
  machine_ = owned.get();
  if (screen == Screen::Open) machine_->OpenScreen();
  InstallMachine(std::move(owned));
}

InstalledMachine::~InstalledMachine() {
  InstallMachine(nullptr);
  ResetCursor();
}

}  // namespace zemrak::test_support
