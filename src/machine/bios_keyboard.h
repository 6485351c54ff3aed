// The BIOS keyboard as the program sees it: physical keys named by their PC scan codes, the key
// words the BIOS keyboard service gives for them (scan code high, CP866 character low), the
// 15-word type-ahead buffer, and the pairing of a desktop's key presses with the text its layout
// makes of them. No desktop library is involved, so all of it is testable as plain tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zemrak {

// A physical key: its PC scan code (set 1) in the low byte; kExtendedKey marks the keys the PC
// keyboard sends with an E0h prefix (the grey arrows and editing keys, keypad Enter and slash,
// right Ctrl and Alt), so that they can be told from the keypad keys with the same code.
using PcKey = std::uint16_t;
inline constexpr PcKey kExtendedKey = 0x100;
inline constexpr PcKey kPcKeyPause = kExtendedKey | 0x45;  // sent as E1h 1Dh 45h

// The PC key at a USB HID keyboard usage (page 7), the numbering desktop libraries use for
// physical keys; 0 for keys the PC keyboard does not have.
PcKey PcKeyFromUsbUsage(std::uint16_t usage);

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;  // the left Alt; the right one is the layouts' AltGr and only changes text
  bool caps_lock = false;
  bool num_lock = false;
};

// True for a key whose word carries the character the layout types with it (letters, digits,
// signs, space, the keypad's signs, and the keypad's digits while they type digits).
bool IsCharacterKey(PcKey key, KeyModifiers modifiers);

// The key word the BIOS gives for a press of `key`, or nothing when the BIOS keyboard service the
// program uses gives none (modifier keys alone, Pause, combinations only the extended service
// reports). For a character key, `text` is the character the desktop layout made of the press
// (0 when it made none): a character that code page 866 holds becomes the low byte, anything else
// falls back to the character of the US layout, so that every character key gives some word.
// Ctrl and Alt combinations take their words from the physical key alone, as the BIOS does.
// Ctrl-Break gives the word 0.
std::optional<std::uint16_t> BiosKeyWord(PcKey key, KeyModifiers modifiers, char32_t text);

// The BIOS type-ahead buffer: 15 words; further keys are lost until the program takes some.
class BiosKeyBuffer {
 public:
  static constexpr std::size_t kCapacityWords = 15;

  // Adds a word; false when it was dropped. A word from the desktop's auto-repeat of a held key
  // (`held_repeat`) is added only when the buffer is empty, so that whatever a held key makes the
  // program do (scrolling) stops as soon as the key is let go.
  bool Push(std::uint16_t word, bool held_repeat = false);
  // The oldest word, taken from the buffer, or 0 when none waits.
  std::uint16_t Pop();
  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }
  void Clear() { count_ = 0; }

 private:
  std::array<std::uint16_t, kCapacityWords> words_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// Turns a desktop's key presses and text input into key words in a BiosKeyBuffer. A desktop
// reports a press and the text its layout makes of it as two separate events; a character key's
// word waits for its text until the end of the batch of events it came in.
class KeyboardInput {
 public:
  explicit KeyboardInput(BiosKeyBuffer& buffer) : buffer_(buffer) {}

  void KeyDown(PcKey key, KeyModifiers modifiers, bool held_repeat);
  // Text in UTF-8 that the layout made of the latest press (or that an input method composed).
  void Text(std::string_view utf8);
  // End of a batch: a character key whose text never came gets its word without it.
  void Flush();

 private:
  struct Press {
    PcKey key;
    KeyModifiers modifiers;
    bool held_repeat;
    bool done;  // its word is in the buffer (or it has none): its text, if any, is dropped
  };

  BiosKeyBuffer& buffer_;
  std::optional<Press> press_;
};

}  // namespace zemrak
