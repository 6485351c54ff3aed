#include "machine/bios_keyboard.h"

#include "runtime/cp866.h"
#include "runtime/utf8.h"

namespace zemrak {
namespace {

// Scan codes of the keys the word rules single out.
constexpr std::uint8_t kScanEsc = 0x01;
constexpr std::uint8_t kScanBackspace = 0x0E;
constexpr std::uint8_t kScanTab = 0x0F;
constexpr std::uint8_t kScanEnter = 0x1C;
constexpr std::uint8_t kScanSpace = 0x39;
constexpr std::uint8_t kScanF1 = 0x3B;
constexpr std::uint8_t kScanF10 = 0x44;
constexpr std::uint8_t kScanF11 = 0x57;
constexpr std::uint8_t kScanF12 = 0x58;

// The characters of the US layout, unshifted and shifted, by scan code (0 where none).
struct UsCharacters {
  char normal;
  char shifted;
};
constexpr std::array<UsCharacters, 0x59> kUsLayout = [] {
  std::array<UsCharacters, 0x59> t{};
  const auto row = [&t](std::uint8_t first, const char* normal, const char* shifted) {
    for (int i = 0; normal[i] != 0; ++i) t[first + i] = {normal[i], shifted[i]};
  };
  row(0x02, "1234567890-=", "!@#$%^&*()_+");
  row(0x10, "qwertyuiop[]", "QWERTYUIOP{}");
  row(0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~");
  row(0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?");
  row(0x37, "*", "*");
  row(0x39, " ", " ");
  row(0x47, "789-456+1230.", "789-456+1230.");
  row(0x56, "\\", "|");
  return t;
}();

bool IsLetterScan(std::uint8_t scan) {
  const char c = scan < kUsLayout.size() ? kUsLayout[scan].normal : 0;
  return c >= 'a' && c <= 'z';
}

// The keypad keys that type digits or the point, or move the caret.
bool IsKeypadDigitKey(PcKey key) {
  return (key >= 0x47 && key <= 0x53) && key != 0x4A && key != 0x4E;
}

// The grey editing keys and the keypad's ones while they do not type digits.
std::optional<std::uint16_t> NavigationWord(std::uint8_t scan, KeyModifiers m) {
  if (m.alt) return std::nullopt;
  if (!m.ctrl) return scan == 0x4C ? std::nullopt : std::optional<std::uint16_t>(scan << 8);
  switch (scan) {
    case 0x47:
      return 0x7700;  // Ctrl-Home
    case 0x49:
      return 0x8400;  // Ctrl-PgUp
    case 0x4B:
      return 0x7300;  // Ctrl-Left
    case 0x4D:
      return 0x7400;  // Ctrl-Right
    case 0x4F:
      return 0x7500;  // Ctrl-End
    case 0x51:
      return 0x7600;  // Ctrl-PgDn
    default:
      return std::nullopt;  // the others only the extended service reports
  }
}

std::optional<std::uint16_t> FunctionKeyWord(std::uint8_t scan, KeyModifiers m) {
  if (scan >= kScanF1 && scan <= kScanF10) {
    const int i = scan - kScanF1;
    if (m.alt) return (0x68 + i) << 8;
    if (m.ctrl) return (0x5E + i) << 8;
    if (m.shift) return (0x54 + i) << 8;
    return scan << 8;
  }
  const int i = scan - kScanF11;
  if (m.alt) return (0x8B + i) << 8;
  if (m.ctrl) return (0x89 + i) << 8;
  if (m.shift) return (0x87 + i) << 8;
  return (0x85 + i) << 8;
}

std::optional<std::uint16_t> CtrlCharacterWord(std::uint8_t scan) {
  if (IsLetterScan(scan)) return (scan << 8) | (kUsLayout[scan].normal - 'a' + 1);
  switch (scan) {
    case 0x03:
      return 0x0300;  // Ctrl-2: NUL
    case 0x07:
      return 0x071E;  // Ctrl-6
    case 0x0C:
      return 0x0C1F;  // Ctrl-minus
    case 0x1A:
      return 0x1A1B;  // Ctrl-[
    case 0x1B:
      return 0x1B1D;  // Ctrl-]
    case 0x2B:
      return 0x2B1C;  // Ctrl-backslash
    case kScanSpace:
      return 0x3920;
    default:
      return std::nullopt;
  }
}

std::optional<std::uint16_t> AltCharacterWord(std::uint8_t scan) {
  if (IsLetterScan(scan)) return scan << 8;
  if (scan >= 0x02 && scan <= 0x0B) return (0x78 + scan - 0x02) << 8;  // Alt-1 .. Alt-0
  if (scan == 0x0C) return 0x8200;
  if (scan == 0x0D) return 0x8300;
  if (scan == kScanSpace) return 0x3920;
  return std::nullopt;
}

char UsCharacter(PcKey key, KeyModifiers m) {
  if (key == (kExtendedKey | 0x35)) return '/';  // the keypad's slash
  const std::uint8_t scan = key & 0xFF;
  if (scan >= kUsLayout.size()) return 0;
  bool shifted = m.shift;
  if (IsLetterScan(scan) && m.caps_lock) shifted = !shifted;
  return shifted ? kUsLayout[scan].shifted : kUsLayout[scan].normal;
}

// Decodes one UTF-8 character at `pos` and advances past it; on a malformed byte advances by
// one and answers nothing.
std::optional<char32_t> NextCharacter(std::string_view s, std::size_t& pos) {
  const std::optional<char32_t> c = DecodeUtf8(s, pos);
  if (!c) ++pos;
  return c;
}

}  // namespace

PcKey PcKeyFromUsbUsage(std::uint16_t usage) {
  // Usages 04h-63h in order, then 64h (the key left of Z on 102-key keyboards) and the modifiers.
  static constexpr std::array<PcKey, 0x64 - 0x04> kTable = {
      0x1E,
      0x30,
      0x2E,
      0x20,
      0x12,
      0x21,
      0x22,
      0x23,
      0x17,
      0x24,
      0x25,
      0x26,
      0x32,  // A-M
      0x31,
      0x18,
      0x19,
      0x10,
      0x13,
      0x1F,
      0x14,
      0x16,
      0x2F,
      0x11,
      0x2D,
      0x15,
      0x2C,  // N-Z
      0x02,
      0x03,
      0x04,
      0x05,
      0x06,
      0x07,
      0x08,
      0x09,
      0x0A,
      0x0B,  // 1-0
      0x1C,
      0x01,
      0x0E,
      0x0F,
      0x39,  // Enter, Esc, Backspace, Tab, Space
      0x0C,
      0x0D,
      0x1A,
      0x1B,
      0x2B,  // - = [ ] backslash
      0x2B,
      0x27,
      0x28,
      0x29,
      0x33,
      0x34,
      0x35,  // non-US #, ; ' ` , . /
      0x3A,  // Caps Lock
      0x3B,
      0x3C,
      0x3D,
      0x3E,
      0x3F,
      0x40,
      0x41,
      0x42,
      0x43,
      0x44,
      0x57,
      0x58,  // F1-F12
      kExtendedKey | 0x37,
      0x46,
      kPcKeyPause,  // Print Screen, Scroll Lock, Pause
      kExtendedKey | 0x52,
      kExtendedKey | 0x47,
      kExtendedKey | 0x49,  // Ins, Home, PgUp
      kExtendedKey | 0x53,
      kExtendedKey | 0x4F,
      kExtendedKey | 0x51,  // Del, End, PgDn
      kExtendedKey | 0x4D,
      kExtendedKey | 0x4B,
      kExtendedKey | 0x50,  // Right, Left, Down
      kExtendedKey | 0x48,  // Up
      0x45,
      kExtendedKey | 0x35,
      0x37,
      0x4A,
      0x4E,
      kExtendedKey | 0x1C,  // Num Lock, keypad / * - + Enter
      0x4F,
      0x50,
      0x51,
      0x4B,
      0x4C,
      0x4D,
      0x47,
      0x48,
      0x49,
      0x52,
      0x53,  // keypad 1-9, 0, point
  };
  if (usage >= 0x04 && usage < 0x64) return kTable[usage - 0x04];
  switch (usage) {
    case 0x64:
      return 0x56;
    case 0xE0:
      return 0x1D;  // left Ctrl
    case 0xE1:
      return 0x2A;  // left Shift
    case 0xE2:
      return 0x38;  // left Alt
    case 0xE4:
      return kExtendedKey | 0x1D;  // right Ctrl
    case 0xE5:
      return 0x36;  // right Shift
    case 0xE6:
      return kExtendedKey | 0x38;  // right Alt
    default:
      return 0;
  }
}

bool IsCharacterKey(PcKey key, KeyModifiers modifiers) {
  if (key == (kExtendedKey | 0x35)) return true;  // the keypad's slash
  if (key & kExtendedKey) return false;
  if (IsKeypadDigitKey(key)) return modifiers.num_lock != modifiers.shift;
  if (key == 0x37 || key == 0x4A || key == 0x4E) return true;  // keypad * - +
  const std::uint8_t scan = key & 0xFF;
  return scan < kUsLayout.size() && kUsLayout[scan].normal != 0;
}

std::optional<std::uint16_t> BiosKeyWord(PcKey key, KeyModifiers modifiers, char32_t text) {
  const KeyModifiers& m = modifiers;
  const std::uint8_t scan = key & 0xFF;
  if (key == kPcKeyPause) {
    if (m.ctrl) return 0x0000;  // Ctrl-Break: the BIOS stores the word 0
    return std::nullopt;
  }
  switch (scan) {
    case kScanEsc:
      return 0x011B;
    case kScanEnter:
      if (m.alt) return std::nullopt;
      return m.ctrl ? 0x1C0A : 0x1C0D;
    case kScanBackspace:
      if (m.alt) return std::nullopt;
      return m.ctrl ? 0x0E7F : 0x0E08;
    case kScanTab:
      if (m.alt || m.ctrl) return std::nullopt;
      return m.shift ? 0x0F00 : 0x0F09;
    default:
      break;
  }
  if ((scan >= kScanF1 && scan <= kScanF10) || scan == kScanF11 || scan == kScanF12) {
    return FunctionKeyWord(scan, m);
  }
  if (!IsCharacterKey(key, m)) {
    const bool navigation = (scan >= 0x47 && scan <= 0x53) && scan != 0x4A && scan != 0x4E;
    if (navigation) return NavigationWord(scan, m);
    return std::nullopt;  // modifiers, locks, Print Screen
  }
  if (m.alt) return AltCharacterWord(scan);
  if (m.ctrl) return CtrlCharacterWord(scan);
  if (text >= 0x20 && text != 0x7F) {
    if (const auto code = UnicodeToCp866(text)) return (scan << 8) | *code;
  }
  return (scan << 8) | static_cast<std::uint8_t>(UsCharacter(key, m));
}

bool BiosKeyBuffer::Push(std::uint16_t word, bool held_repeat) {
  if (held_repeat && count_ != 0) return false;
  if (count_ == kCapacityWords) return false;
  words_[(first_ + count_) % kCapacityWords] = word;
  ++count_;
  return true;
}

std::uint16_t BiosKeyBuffer::Pop() {
  if (count_ == 0) return 0;
  const std::uint16_t word = words_[first_];
  first_ = (first_ + 1) % kCapacityWords;
  --count_;
  return word;
}

void KeyboardInput::KeyDown(PcKey key, KeyModifiers modifiers, bool held_repeat) {
  Flush();
  const bool awaits_text = IsCharacterKey(key, modifiers) && !modifiers.ctrl && !modifiers.alt;
  press_ = Press{key, modifiers, held_repeat, !awaits_text};
  if (!awaits_text) {
    if (const auto word = BiosKeyWord(key, modifiers, 0)) buffer_.Push(*word, held_repeat);
  }
}

void KeyboardInput::Text(std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::optional<char32_t> c = NextCharacter(utf8, pos);
    if (!c) continue;  // a malformed byte, skipped
    if (press_ && !press_->done) {
      if (const auto word = BiosKeyWord(press_->key, press_->modifiers, *c)) {
        buffer_.Push(*word, press_->held_repeat);
      }
    } else if (!press_) {
      // Text without a press of its own (an input method): the character alone, with scan code
      // 0, as the BIOS gives characters typed by their code.
      if (const auto code = UnicodeToCp866(*c); code && *c >= 0x20) buffer_.Push(*code);
    }
    // The text of a press whose word was already given (a Ctrl or Alt combination) is dropped.
    press_.reset();
  }
}

void KeyboardInput::Flush() {
  if (press_ && !press_->done) {
    if (const auto word = BiosKeyWord(press_->key, press_->modifiers, 0)) {
      buffer_.Push(*word, press_->held_repeat);
    }
  }
  press_.reset();
}

}  // namespace zemrak
