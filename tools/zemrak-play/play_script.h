// The script zemrak-play runs the reader with: one timed input or capture a line, times in
// milliseconds of the headless machine's virtual clock.
//
//   at 1500 key Enter        a key: Enter, Esc, Space, Tab, Up, Down, Left, Right, PgUp, PgDn,
//                            Home, End, F1 to F12, a letter (a capital one with Shift) or a digit
//   at 2000 move 300 200     the pointer to a screen pixel
//   at 2100 click left       a click of the left or right button, released 50 ms later
//   at 2500 shot cover.png   the screen as it then stands, into the captures' folder
//   at 9000 close            the window is closed
//
// Empty lines and lines starting with "#" are left out.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zemrak {

struct PlayStep {
  enum class Kind { Key, Move, Click, Shot, Close };
  std::uint64_t AtMs = 0;
  Kind What = Kind::Close;
  std::uint16_t KeyWord = 0;  // Key: the BIOS key word
  int X = 0, Y = 0;           // Move: the pixel; Click: X is the button (1 left, 2 right)
  std::string File;           // Shot: the file name
};

// A mistake in a script, with its line.
class PlayScriptError : public std::runtime_error {
 public:
  PlayScriptError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message) {}
};

std::vector<PlayStep> ParsePlayScript(std::istream& in);

// The BIOS key word of a key name as the script writes it; nothing for a name it does not know.
std::optional<std::uint16_t> KeyWordOfName(const std::string& name);

}  // namespace zemrak
