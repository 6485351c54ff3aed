// A fresh headless machine installed as the program's machine for as long as this object lives,
// with the cursor as at a fresh start (parked and hidden) before and after: the one way the tests,
// the fixtures and the benchmarks put the headless machine under the code they drive.
#pragma once

#include "headless/headless_machine.h"

namespace zemrak::test_support {

class InstalledMachine {
 public:
  enum class Screen { Closed, Open };
  explicit InstalledMachine(Screen screen = Screen::Closed);
  ~InstalledMachine();
  InstalledMachine(const InstalledMachine&) = delete;
  InstalledMachine& operator=(const InstalledMachine&) = delete;

  HeadlessMachine& Machine() { return *machine_; }

 private:
  HeadlessMachine* machine_;
};

}  // namespace zemrak::test_support
