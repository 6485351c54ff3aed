// Fuzz target of the whole reader on the headless machine: the input is a short input script and
// a data file, and the program runs from its start-up checks to its end as a reader would run it.
//
//   byte 0            the number of steps n (taken modulo 33)
//   bytes 1 to 3n     the steps, three bytes each: op, a, b
//   the rest          "zemrak6.dat"
//
// A step comes (op >> 3) * 50 ms after the one before (the first after the title's 50 ms); op & 7
// chooses it: 0, 5, 6, 7 a key (a picks it from kKeys), 1 the pointer to (a * 5 / 2, b * 15 / 8),
// 2 a click (left when a is even, else right), 3 nothing (time only passes), 4 the window
// closes. The window closes anyway two seconds after the last step. The machine's step budget is
// kept small, so a loop that waits for nothing and never ends stops the run as a finding; a
// damaged data file ending the program with its message and exit code is the designed outcome.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "display/cursor.h"
#include "framework/event.h"
#include "headless/headless_machine.h"
#include "machine/bios_keyboard.h"
#include "machine/machine.h"
#include "runtime/xms.h"
#include "scratch_folder.h"
#include "shell/entry.h"
#include "storage/data_file.h"

namespace {

using namespace zemrak;

// Enough for a few seconds of a session with every view open; a view spinning without waiting
// runs through it in a moment.
constexpr std::uint64_t kStepBudget = 300'000;
constexpr std::uint64_t kStepMs = 50;
constexpr std::uint64_t kCloseAfterMs = 2000;

std::uint16_t KeyWord(std::uint8_t pick) {
  struct Key {
    PcKey key;
    char32_t text;
  };
  static constexpr Key kKeys[] = {
      {0x1C, U'\r'},                 // Enter
      {0x01, U'\0'},                 // Esc
      {0x39, U' '},                  // Space
      {0x0F, U'\0'},                 // Tab
      {kExtendedKey | 0x48, U'\0'},  // Up
      {kExtendedKey | 0x50, U'\0'},  // Down
      {kExtendedKey | 0x4B, U'\0'},  // Left
      {kExtendedKey | 0x4D, U'\0'},  // Right
      {kExtendedKey | 0x49, U'\0'},  // PgUp
      {kExtendedKey | 0x51, U'\0'},  // PgDn
      {kExtendedKey | 0x47, U'\0'},  // Home
      {kExtendedKey | 0x4F, U'\0'},  // End
      {0x3B, U'\0'},                 // F1
      {0x3C, U'\0'},                 // F2
      {0x58, U'\0'},                 // F12
      {0x1E, U'a'},                  // a
  };
  const Key& k = kKeys[pick % std::size(kKeys)];
  return *BiosKeyWord(k.key, {}, k.text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zemrak_fuzz::WorkInScratchFolder("reader");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t steps = data[0] % 33;
  if (size < 1 + 3 * steps) return 0;

  // A fresh folder: an article written out by one run is not there for the next.
  for (const auto& entry :
       std::filesystem::directory_iterator(zemrak_fuzz::ScratchFolder("reader"))) {
    std::filesystem::remove_all(entry.path());
  }
  {
    std::ofstream out(kDataFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1 + 3 * steps),
              static_cast<std::streamsize>(size - 1 - 3 * steps));
  }

  ResetCursor();
  ResetEventSource();
  XmsDriver xms;  // the extended memory as at a fresh start
  auto owned = std::make_unique<HeadlessMachine>();
  HeadlessMachine& machine = *owned;
  machine.SetStepBudget(kStepBudget);
  std::uint64_t at = 50;
  for (std::size_t i = 0; i < steps; ++i) {
    const std::uint8_t op = data[1 + 3 * i], a = data[2 + 3 * i], b = data[3 + 3 * i];
    at += (op >> 3) * kStepMs;
    switch (op & 7) {
      case 1:
        machine.ScriptMouseMove(at, a * 5 / 2, b * 15 / 8);
        break;
      case 2:
        machine.ScriptClick(at, a % 2 == 0 ? 1 : 2);
        break;
      case 3:
        break;
      case 4:
        machine.ScriptClose(at);
        break;
      default:
        machine.ScriptKey(at, KeyWord(a));
        break;
    }
  }
  machine.ScriptClose(at + kCloseAfterMs);
  InstallMachine(std::move(owned));
  // The console lines the program ends with go to the fuzzer's output; keep them short.
  std::cout.setstate(std::ios::failbit);
  (void)RunProgram({});
  std::cout.clear();
  InstallMachine(nullptr);
  ResetCursor();
  return 0;
}
