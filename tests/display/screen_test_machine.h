// A minimal machine for the drawing tests: an in-memory screen that counts how often it was told
// it changed, and a timer clock the test sets. Installs itself for the test's lifetime and resets
// the cursor state before and after.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/cursor.h"
#include "machine/machine.h"

namespace zemrak::test_support {

class ScreenTestMachine : public Machine {
 public:
  bool OpenScreen() override { return true; }
  void CloseScreen() override {}
  std::uint16_t* ScreenPixels() override { return screen.data(); }
  void ScreenChanged() override {
    ++changes;
    CountScreenChange();
  }
  std::uint16_t ReadKeyWord() override { return 0; }
  bool MouseReset() override { return false; }
  void MouseSetPosition(std::int16_t, std::int16_t) override {}
  void MouseSetHorizontalRange(std::int16_t, std::int16_t) override {}
  void MouseSetVerticalRange(std::int16_t, std::int16_t) override {}
  void MouseSetMickeyRatio(std::int16_t, std::int16_t) override {}
  void MouseSetHandler(std::uint16_t, MouseHandler) override {}
  std::uint32_t BiosTicks() override { return 0; }
  std::uint32_t TimerClock() override { return timer_clock; }
  void Delay(std::uint32_t) override {}
  void IdleWait(std::uint32_t) override {}
  bool AudioOutputAvailable() override { return false; }
  bool QuitRequested() override { return false; }

  std::uint16_t& At(int x, int y) { return screen[std::size_t(y) * kScreenWidth + x]; }

  std::vector<std::uint16_t> screen = std::vector<std::uint16_t>(kScreenWidth * kScreenHeight, 0);
  int changes = 0;
  std::uint32_t timer_clock = 0;
};

// Installs a fresh ScreenTestMachine and a reset cursor; the test reaches the machine through it.
class ScreenTestScope {
 public:
  ScreenTestScope() {
    auto owned = std::make_unique<ScreenTestMachine>();
    machine_ = owned.get();
    InstallMachine(std::move(owned));
    ResetCursor();
  }
  ~ScreenTestScope() {
    ResetCursor();
    InstallMachine(nullptr);
  }
  ScreenTestScope(const ScreenTestScope&) = delete;
  ScreenTestScope& operator=(const ScreenTestScope&) = delete;

  ScreenTestMachine& machine() { return *machine_; }

 private:
  ScreenTestMachine* machine_;
};

}  // namespace zemrak::test_support
