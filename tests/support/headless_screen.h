// The headless machine with its screen open, installed for one test of the drawing code, with the
// cursor as at a fresh start before and after; the test reaches the machine and its pixels here.
#pragma once

#include <cstdint>
#include <span>

#include "headless/headless_machine.h"
#include "support/installed_machine.h"

namespace zemrak::test_support {

class HeadlessScreen {
 public:
  HeadlessScreen();
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

  HeadlessMachine& machine() { return installed_.Machine(); }
  // The 640 x 480 pixels, row by row.
  std::span<std::uint16_t> screen();
  std::uint16_t& At(int x, int y) { return screen()[std::size_t(y) * kScreenWidth + x]; }

 private:
  InstalledMachine installed_;
};

}  // namespace zemrak::test_support
