// zemrak-play [--script FILE] [--shots DIR] [--size WxH] [-- READER-OPTION...]: runs the reader on
// the headless machine in the current folder, with the inputs and captures of a script (see
// play_script.h), prints the console output as the reader does, and exits with its exit code.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "headless/headless_machine.h"
#include "machine/machine.h"
#include "machine/screen_png.h"
#include "play_script.h"
#include "shell/entry.h"

namespace fs = std::filesystem;
using namespace zemrak;

namespace {

constexpr ToolInfo kTool{
    "zemrak-play",
    "usage: zemrak-play [--script FILE] [--shots DIR] [--size WxH] [-- READER-OPTION...]\n",
    "Runs the reader on a headless machine in the current folder (which holds zemrak6.dat), with\n"
    "the timed inputs and captures of a script, on a virtual clock: a session of minutes takes\n"
    "moments. Prints the reader's console output and exits with the reader's exit code.\n"
    "\n"
    "  --script FILE   the script ('-': standard input); one step a line:\n"
    "                    at 1500 key Enter      Enter, Esc, Space, Tab, Up, Down, Left, Right,\n"
    "                                           PgUp, PgDn, Home, End, F1 to F12, a letter (a\n"
    "                                           capital one with Shift) or a digit\n"
    "                    at 2000 move 300 200   the pointer to a screen pixel\n"
    "                    at 2100 click left     the left or right button, released 50 ms later\n"
    "                    at 2500 shot cover.png the screen as a PNG into the captures' folder\n"
    "                    at 9000 close          the window is closed\n"
    "                  times in milliseconds of the virtual clock; '#' starts a comment line.\n"
    "                  Without a close step the window is closed 1000 ms after the last step.\n"
    "  --shots DIR     the captures' folder (made when missing; the current folder unless told)\n"
    "  --size WxH      captures scaled to W x H pixels (640x480 unless told)\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "The reader's own options (/NoMusic, /SetupMidas, /?) follow the others, after '--' if they\n"
    "start with '-'. Exit status 2 for a command line or script it cannot run.\n"};

constexpr OptionRule kOptions[] = {
    {"--script", "", true}, {"--shots", "", true}, {"--size", "", true}};

// How long after the last step a script without "close" closes the window.
constexpr std::uint64_t kCloseAfterLastStepMs = 1000;

// The defaults are the screen's own size, so a Size left as it is, as Run uses without --size,
// makes Scaled hand the pixels back unchanged.
struct Size {
  int width = 640, height = 480;
};

// Splits at the first 'x', so "1280x960" gives 1280 and 960. In "10x20x30" the second part is
// "20x30", where the number ends at the next 'x', and the text is refused.
Size ParseSize(const std::string& text) {
  Size size;
  const auto x = text.find('x');
  // Each part has to be a number to its last character: an empty part, a leading space or a value
  // too big for int fails. The lower bound also keeps Scaled from dividing by zero.
  const auto number = [&](std::string_view digits, int& value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() && value >= 1 &&
           value <= 16384;
  };
  // The test for a missing 'x' stands first because npos + 1 wraps to 0, and the second part would
  // then be the whole text.
  if (x == std::string::npos || !number(std::string_view(text).substr(0, x), size.width) ||
      !number(std::string_view(text).substr(x + 1), size.height)) {
    throw UsageError("--size needs WIDTHxHEIGHT, as 1280x960, not '" + text + "'");
  }
  return size;
}

// The screen scaled to the capture's size, each capture pixel taking the screen pixel under its
// centre.
std::vector<std::uint16_t> Scaled(const std::vector<std::uint16_t>& screen, Size size) {
  if (size.width == 640 && size.height == 480) return screen;
  std::vector<std::uint16_t> out(std::size_t(size.width) * size.height);
  for (int y = 0; y < size.height; ++y) {
    // The centre of row y lies at (y + 1/2) * 480 / height, doubled here to stay in whole numbers.
    // At height 960, rows 0 and 1 take screen row 0 and row 2 takes row 1 (5 * 480 / 1920); the
    // last, 959, takes 479, so the index stays inside the screen.
    const int sy = static_cast<int>((2 * std::int64_t{y} + 1) * 480 / (2 * size.height));
    for (int x = 0; x < size.width; ++x) {
      const int sx = static_cast<int>((2 * std::int64_t{x} + 1) * 640 / (2 * size.width));
      out[std::size_t(y) * size.width + x] = screen[std::size_t(sy) * 640 + sx];
    }
  }
  return out;
}

// Reads the whole script before making a machine, so a mistake in it ends with 2 before the reader
// starts. The steps are then all queued on the machine, and only after that does RunProgram run.
int Run(const CommandLine& line) {
  std::vector<PlayStep> steps;
  if (const auto script = line.Value("--script")) {
    try {
      if (*script == "-") {
        steps = ParsePlayScript(std::cin);
      } else {
        std::error_code ignored;
        // On Linux a folder can be opened as a stream and fails only when read, so it is caught
        // here. A path that does not exist passes this test and is reported by the open below.
        if (fs::is_directory(*script, ignored)) {
          std::cerr << ToolMessage(kTool, "cannot read " + *script + ": " +
                                              std::strerror(EISDIR))
                    << "\n";
          return 2;
        }
        std::ifstream in(*script);
        if (!in) {
          std::cerr << ToolMessage(kTool, "cannot open " + *script + ": " + std::strerror(errno))
                    << "\n";
          return 2;
        }
        steps = ParsePlayScript(in);
        // bad() tells a failed read from the plain end of the file, so a script cut short by a
        // read error is not run as if it were whole.
        if (in.bad()) {
          std::cerr << ToolMessage(kTool, "cannot read " + *script + ": " + std::strerror(errno))
                    << "\n";
          return 2;
        }
      }
    } catch (const PlayScriptError& e) {
      std::cerr << ToolMessage(kTool, *script + ": " + e.what()) << "\n";
      return 2;
    }
  }
  const fs::path shots = line.Value("--shots").value_or(".");
  const Size size = line.Has("--size") ? ParseSize(*line.Value("--size")) : Size{};

  auto owned = std::make_unique<HeadlessMachine>();
  // Stays valid after owned is moved away below, since the move hands over the pointer and leaves
  // the machine where it is.
  HeadlessMachine& machine = *owned;
  std::uint64_t last_ms = 0;
  bool closes = false;
  bool shot_failed = false;
  for (const PlayStep& step : steps) {
    // Steps need not be in order of time: 2500 followed by 1500 keeps 2500, and the window then
    // closes at 3500.
    last_ms = std::max(last_ms, step.AtMs);
    switch (step.What) {
      case PlayStep::Kind::Key:
        machine.ScriptKey(step.AtMs, step.KeyWord);
        break;
      case PlayStep::Kind::Move:
        machine.ScriptMouseMove(step.AtMs, step.X, step.Y);
        break;
      case PlayStep::Kind::Click:
        machine.ScriptClick(step.AtMs, step.X);
        break;
      case PlayStep::Kind::Close:
        machine.ScriptClose(step.AtMs);
        closes = true;
        break;
      case PlayStep::Kind::Shot:
        // The capture is taken later, so the folder, size and file name are copied in, while
        // shot_failed is shared by reference for Run to read at the end.
        machine.ScriptLook(step.AtMs, [&machine, &shot_failed, shots, size, file = step.File] {
          std::error_code ignored;
          fs::create_directories(shots, ignored);
          // With no screen open the capture is still written, at the same size, with every pixel
          // 0.
          const std::vector<std::uint16_t> pixels =
              machine.ScreenOpen()
                  ? Scaled(machine.Screen(), size)
                  : std::vector<std::uint16_t>(std::size_t(size.width) * size.height, 0);
          if (!WritePixelsPng(shots / file, pixels.data(), size.width, size.height)) {
            std::cerr << ToolMessage(kTool, "cannot write " + (shots / file).string()) << "\n";
            shot_failed = true;
          }
        });
        break;
    }
  }
  // With no steps at all last_ms is 0, and the window closes at 1000 ms.
  if (!closes) machine.ScriptClose(last_ms + kCloseAfterLastStepMs);
  InstallMachine(std::move(owned));
  const int exit_code = RunProgram(line.Operands);
  std::cout.flush();
  // A failed capture turns only an exit code of 0 into 1; any other code of the reader is passed
  // on as it is.
  return shot_failed && exit_code == 0 ? 1 : exit_code;
}

}  // namespace

int main(int argc, char** argv) { return RunTool(kTool, argc, argv, kOptions, Run); }
