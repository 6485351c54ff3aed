/*
 * Checks the three layers that turn physical key presses into BIOS key words: the table from USB
 * usage to PC key, the rules that join a key, its modifiers and its text into a 16-bit word, and
 * the bounded queue the words are read from. The high byte of a word is normally the scan code and
 * the low byte the character. Table-driven cases go through CheckWords, which runs the first two
 * steps together. The fixture at the end feeds presses and text through KeyboardInput into a real
 * buffer, where the order of KeyDown, Text and Flush decides which character joins which press.
 */
#include "machine/bios_keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/keyboard.h"

namespace zemrak {
namespace {

// Puts a word into failure messages as four upper-case digits, so that 0x1E61 shows as 1E61 and
// not as decimal 7777.
std::string Hex(std::uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", word);
  return text;
}

// USB usages of the physical keys the cases use (the numbers desktops give keys).
constexpr std::uint16_t kUsbA = 0x04, kUsbQ = 0x14, kUsbY = 0x1C, kUsbZ = 0x1D, kUsb1 = 0x1E,
                        kUsb2 = 0x1F, kUsbEnter = 0x28, kUsbEsc = 0x29, kUsbBackspace = 0x2A,
                        kUsbTab = 0x2B, kUsbSpace = 0x2C, kUsbMinus = 0x2D, kUsbGrave = 0x35,
                        kUsbSlash = 0x38, kUsbF1 = 0x3A, kUsbF11 = 0x44, kUsbF12 = 0x45,
                        kUsbPause = 0x48, kUsbPgUp = 0x4B, kUsbPgDn = 0x4E, kUsbRight = 0x4F,
                        kUsbLeft = 0x50, kUsbDown = 0x51, kUsbUp = 0x52, kUsbKpEnter = 0x58,
                        kUsbKp1 = 0x59, kUsbKpPlus = 0x57, kUsbKpSlash = 0x54, kUsbHome = 0x4A,
                        kUsbEnd = 0x4D, kUsbInsert = 0x49, kUsbDelete = 0x4C, kUsbLeftShift = 0xE1;

TEST(BiosKeyboard, PhysicalKeysGetTheirPcScanCodes) {
  struct Case {
    std::uint16_t usage;
    PcKey key;
  };
  // Keys that share a scan code are told apart by kExtendedKey alone: keypad 1 is plain 0x4F,
  // while End is 0x4F with the flag. Losing the flag would make the grey keys act as keypad keys.
  // Usages with no PC key give 0.
  const Case cases[] = {
      {kUsbA, 0x1E},
      {kUsbQ, 0x10},
      {kUsbZ, 0x2C},
      {kUsbY, 0x15},
      {kUsb1, 0x02},
      {0x27, 0x0B},  // 0
      {kUsbEnter, 0x1C},
      {kUsbEsc, 0x01},
      {kUsbBackspace, 0x0E},
      {kUsbTab, 0x0F},
      {kUsbSpace, 0x39},
      {kUsbGrave, 0x29},
      {kUsbSlash, 0x35},
      {kUsbF1, 0x3B},
      {0x43, 0x44},  // F10
      {kUsbF11, 0x57},
      {kUsbF12, 0x58},
      {kUsbUp, kExtendedKey | 0x48},
      {kUsbDown, kExtendedKey | 0x50},
      {kUsbLeft, kExtendedKey | 0x4B},
      {kUsbRight, kExtendedKey | 0x4D},
      {kUsbPgUp, kExtendedKey | 0x49},
      {kUsbPgDn, kExtendedKey | 0x51},
      {kUsbHome, kExtendedKey | 0x47},
      {kUsbEnd, kExtendedKey | 0x4F},
      {kUsbInsert, kExtendedKey | 0x52},
      {kUsbDelete, kExtendedKey | 0x53},
      {kUsbKpEnter, kExtendedKey | 0x1C},
      {kUsbKpSlash, kExtendedKey | 0x35},
      {kUsbKp1, 0x4F},
      {0x62, 0x52},  // keypad 0
      {kUsbKpPlus, 0x4E},
      {kUsbPause, kPcKeyPause},
      {0x64, 0x56},
      {kUsbLeftShift, 0x2A},
      {0x00, 0},
      {0x65, 0},  // no PC key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("usage " + Hex(c.usage));
    EXPECT_EQ(PcKeyFromUsbUsage(c.usage), c.key);
  }
}

// One press and its expected word. A text of 0 means the layout produced no character, and an
// empty word means the press must put nothing in the buffer.
struct WordCase {
  const char* what;
  std::uint16_t usage;
  KeyModifiers modifiers;
  char32_t text;
  std::optional<std::uint16_t> word;
};

void CheckWords(const std::vector<WordCase>& cases) {
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto word = BiosKeyWord(PcKeyFromUsbUsage(c.usage), c.modifiers, c.text);
    // Checked before the values are compared, because *c.word may only be read when it holds
    // something. A mismatch here returns from CheckWords, so the rest of that table is not run.
    ASSERT_EQ(word.has_value(), c.word.has_value());
    if (word) {
      EXPECT_EQ(Hex(*word), Hex(*c.word));
    }
  }
}

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kNumLock{.num_lock = true};

TEST(BiosKeyboard, TheWordsTheViewsTest) {
  CheckWords({
      {"Esc", kUsbEsc, kNone, 0, kKeyEsc},
      {"Enter", kUsbEnter, kNone, 0, kKeyEnter},
      {"keypad Enter", kUsbKpEnter, kNone, 0, kKeyEnter},
      {"Tab", kUsbTab, kNone, 0, kKeyTab},
      {"Up", kUsbUp, kNone, 0, kKeyUp},
      {"Down", kUsbDown, kNone, 0, kKeyDown},
      {"PgUp", kUsbPgUp, kNone, 0, kKeyPgUp},
      {"PgDn", kUsbPgDn, kNone, 0, kKeyPgDn},
      {"F1", kUsbF1, kNone, 0, kKeyF1},
      {"F2", kUsbF1 + 1, kNone, 0, kKeyF2},
      // Arrows with Num Lock on are still arrows: the grey keys never type digits.
      {"Up, Num Lock on", kUsbUp, kNumLock, 0, kKeyUp},
      {"Esc with Shift", kUsbEsc, kShift, 0, kKeyEsc},
  });
}

// With Shift, Ctrl or Alt the function keys move to separate code ranges with a zero character
// byte. Alt-F1 is 0x68 and the keys count up from there, so Alt-F10 is 0x68 + 9 = 0x71. On the
// keypad, Shift cancels Num Lock, which is why keypad 1 with both gives End again.
TEST(BiosKeyboard, KeysWithoutCharacters) {
  CheckWords({
      {"Backspace", kUsbBackspace, kNone, 0, kKeyBackspace},
      {"Left", kUsbLeft, kNone, 0, kKeyLeft},
      {"Right", kUsbRight, kNone, 0, kKeyRight},
      {"Home", kUsbHome, kNone, 0, kKeyHome},
      {"End", kUsbEnd, kNone, 0, kKeyEnd},
      {"Ins", kUsbInsert, kNone, 0, kKeyIns},
      {"Del", kUsbDelete, kNone, 0, kKeyDel},
      {"F10", 0x43, kNone, 0, kKeyF10},
      {"F11", kUsbF11, kNone, 0, kKeyF11},
      {"F12", kUsbF12, kNone, 0, kKeyF12},
      {"Shift-F1", kUsbF1, kShift, 0, 0x5400},
      {"Ctrl-F1", kUsbF1, kCtrl, 0, 0x5E00},
      {"Alt-F1", kUsbF1, kAlt, 0, 0x6800},
      {"Alt-F10", 0x43, kAlt, 0, 0x7100},
      {"Shift-Tab", kUsbTab, kShift, 0, 0x0F00},
      {"Ctrl-Enter", kUsbEnter, kCtrl, 0, 0x1C0A},
      {"Ctrl-Left", kUsbLeft, kCtrl, 0, 0x7300},
      {"Ctrl-PgDn", kUsbPgDn, kCtrl, 0, 0x7600},
      {"keypad End, Num Lock off", kUsbKp1, kNone, 0, kKeyEnd},
      {"keypad End, Num Lock on and Shift", kUsbKp1, {.shift = true, .num_lock = true}, 0, kKeyEnd},
      {"Ctrl-Break", kUsbPause, kCtrl, 0, kKeyCtrlBreak},
      {"Pause alone", kUsbPause, kNone, 0, std::nullopt},
      {"Shift alone", kUsbLeftShift, kShift, 0, std::nullopt},
      {"Alt-Enter (only the extended service)", kUsbEnter, kAlt, 0, std::nullopt},
  });
}

// The two bytes have different sources. German z is typed on the key that US boards label Y, so
// the scan code is 0x15 and the character 0x7A, giving 0x157A. Cyrillic letters use their code
// page 866 byte: ф on the A key is 0x1E and 0xE4. With no usable text the US character is taken,
// and then Shift and Caps Lock cancel each other for letters.
TEST(BiosKeyboard, CharactersComeFromTheLayoutAndScanCodesFromThePhysicalKey) {
  CheckWords({
      // US layout.
      {"a", kUsbA, kNone, U'a', 0x1E61},
      {"Shift-a", kUsbA, kShift, U'A', 0x1E41},
      {"1", kUsb1, kNone, U'1', 0x0231},
      {"Shift-1", kUsb1, kShift, U'!', 0x0221},
      {"Shift-2", kUsb2, kShift, U'@', 0x0340},
      {"Shift-minus", kUsbMinus, kShift, U'_', 0x0C5F},
      {"Shift-slash", kUsbSlash, kShift, U'?', 0x353F},
      {"space", kUsbSpace, kNone, U' ', kKeySpace},
      // German layout: the key right of T types z, the key left of X types y.
      {"German z", kUsbY, kNone, U'z', 0x157A},
      {"German y", kUsbZ, kNone, U'y', 0x2C79},
      // Russian layout.
      {"Russian ф", kUsbA, kNone, U'ф', 0x1EE4},
      {"Russian Ф", kUsbA, kShift, U'Ф', 0x1E94},
      {"Russian й", kUsbQ, kNone, U'й', 0x10A9},
      {"Russian я", kUsbZ, kNone, U'я', 0x2CEF},
      {"Russian ё", kUsbGrave, kNone, U'ё', 0x29F1},
      {"Russian Ё", kUsbGrave, kShift, U'Ё', 0x29F0},
      {"Russian point on the slash key", kUsbSlash, kNone, U'.', 0x352E},
      {"Russian № on Shift-3", kUsb1 + 2, kShift, U'№', 0x04FC},
      // Keypad.
      {"keypad 1, Num Lock on", kUsbKp1, kNumLock, U'1', 0x4F31},
      {"keypad plus", kUsbKpPlus, kNone, U'+', 0x4E2B},
      {"keypad slash", kUsbKpSlash, kNone, U'/', 0x352F},
      // A character code page 866 lacks falls back to the US layout's.
      {"French é on the 2 key", kUsb2, kNone, U'é', 0x0332},
      // A press the layout made no character of (a dead key) still gives a word.
      {"no text", kUsbA, kNone, 0, 0x1E61},
      {"no text, Caps Lock", kUsbA, {.caps_lock = true}, 0, 0x1E41},
      {"no text, Caps Lock and Shift", kUsbA, {.shift = true, .caps_lock = true}, 0, 0x1E61},
  });
}

// Here the text must not reach the word: Ctrl-A stays 0x1E01 although the layout reports ф. Ctrl
// with a letter gives its place in the alphabet, so Z is 26, or 0x1A. Alt with the digit row has
// its own codes, from 0x78 for 1 through 0x81 for 0 to 0x82 for minus.
TEST(BiosKeyboard, CtrlAndAltCombinationsIgnoreTheLayout) {
  CheckWords({
      {"Ctrl-A", kUsbA, kCtrl, U'ф', 0x1E01},
      {"Ctrl-Z", kUsbZ, kCtrl, 0, 0x2C1A},
      {"Ctrl-2", kUsb2, kCtrl, 0, 0x0300},
      {"Ctrl-Backspace", kUsbBackspace, kCtrl, 0, 0x0E7F},
      {"Alt-A", kUsbA, kAlt, U'a', 0x1E00},
      {"Alt-1", kUsb1, kAlt, 0, 0x7800},
      {"Alt-0", 0x27, kAlt, 0, 0x8100},
      {"Alt-minus", kUsbMinus, kAlt, 0, 0x8200},
      {"Ctrl-slash (only the extended service)", kUsbSlash, kCtrl, 0, std::nullopt},
  });
}

TEST(BiosKeyBuffer, HoldsFifteenWordsInOrder) {
  BiosKeyBuffer buffer;
  // The sixteenth word is refused and the fifteen already queued stay untouched, as the reads
  // below confirm.
  for (std::uint16_t i = 1; i <= 16; ++i) EXPECT_EQ(buffer.Push(i), i <= 15) << i;
  EXPECT_EQ(buffer.Size(), 15u);
  for (std::uint16_t i = 1; i <= 15; ++i) EXPECT_EQ(buffer.Pop(), i);
  EXPECT_TRUE(buffer.Empty());
  // Reading an empty buffer returns 0 instead of waiting.
  EXPECT_EQ(buffer.Pop(), 0);
  // Room again after reading, across the ring's end.
  for (std::uint16_t i = 1; i <= 20; ++i) {
    // Twenty words pass through one at a time, more than the buffer can hold at once, so the
    // positions have to wrap for the later pushes to succeed.
    EXPECT_TRUE(buffer.Push(i));
    EXPECT_EQ(buffer.Pop(), i);
  }
}

TEST(BiosKeyBuffer, AHeldKeyRepeatsOnlyIntoAnEmptyBuffer) {
  BiosKeyBuffer buffer;
  EXPECT_TRUE(buffer.Push(kKeyDown));
  // A repeat is refused as soon as one word is waiting, although fourteen places are free. This
  // stops a held key from piling up words that would still be acted on after its release.
  EXPECT_FALSE(buffer.Push(kKeyDown, /*held_repeat=*/true));
  EXPECT_FALSE(buffer.Push(kKeyDown, true));
  EXPECT_EQ(buffer.Size(), 1u);
  EXPECT_EQ(buffer.Pop(), kKeyDown);
  EXPECT_TRUE(buffer.Push(kKeyDown, true));
  // Fresh presses queue behind it as always.
  EXPECT_TRUE(buffer.Push(kKeyUp));
  EXPECT_EQ(buffer.Size(), 2u);
}

class KeyboardInputTest : public ::testing::Test {
 protected:
  // Empties the buffer as it reads, so a second call in the same test returns only what arrived
  // since the first.
  std::vector<std::uint16_t> Words() {
    std::vector<std::uint16_t> words;
    while (!buffer_.Empty()) words.push_back(buffer_.Pop());
    return words;
  }
  PcKey Key(std::uint16_t usage) { return PcKeyFromUsbUsage(usage); }

  BiosKeyBuffer buffer_;
  // Must stay below buffer_: members are built in the order they are declared, and input_ is given
  // a reference to the buffer.
  KeyboardInput input_{buffer_};
};

TEST_F(KeyboardInputTest, APressAndItsTextMakeOneWord) {
  input_.KeyDown(Key(kUsbA), kNone, false);
  EXPECT_TRUE(buffer_.Empty());  // waits for its text
  input_.Text("ф");
  // Esc comes between two letters to show that the words keep the order of the presses, each
  // letter with its own text.
  input_.KeyDown(Key(kUsbEsc), kNone, false);
  input_.KeyDown(Key(kUsbQ), kShift, false);
  input_.Text("Й");
  input_.Flush();
  EXPECT_EQ(Words(), (std::vector<std::uint16_t>{0x1EE4, kKeyEsc, 0x1089}));
}

// Without text, both presses fall back to the US layout: 0x1E61 is a and 0x0231 is 1. Flush is
// needed for the last one, as no later press ends its wait.
TEST_F(KeyboardInputTest, APressWhoseTextNeverComesGetsItsWordAtTheEndOfTheBatch) {
  input_.KeyDown(Key(kUsbA), kNone, false);
  input_.KeyDown(Key(kUsb1), kNone, false);  // the next press ends the first one's wait
  input_.Flush();
  EXPECT_EQ(Words(), (std::vector<std::uint16_t>{0x1E61, 0x0231}));
}

// Text following a Ctrl or Alt press belongs to that press even when it gave no word. Otherwise
// the 1 after Ctrl-1 would arrive as a character on its own, and Alt-A would be followed by a
// stray a.
TEST_F(KeyboardInputTest, TextOfACombinationIsDropped) {
  input_.KeyDown(Key(kUsb1), kCtrl, false);  // no word: only the extended service has Ctrl-1
  input_.Text("1");
  input_.KeyDown(Key(kUsbA), kAlt, false);
  input_.Text("a");
  input_.Flush();
  EXPECT_EQ(Words(), (std::vector<std::uint16_t>{0x1E00}));
}

TEST_F(KeyboardInputTest, TextWithoutAPressGivesTheCharacterAlone) {
  // With no key to name, the scan code byte is 0: ж becomes 0x00A6 and x 0x0078. The words are
  // there without a Flush.
  input_.Text("жx€");  // the euro sign is not in code page 866
  EXPECT_EQ(Words(), (std::vector<std::uint16_t>{0x00A6, 0x0078}));
}

TEST_F(KeyboardInputTest, HeldRepeatsReachOnlyAnEmptyBuffer) {
  input_.KeyDown(Key(kUsbDown), kNone, false);
  input_.KeyDown(Key(kUsbDown), kNone, true);
  // The refused repeat of A must also swallow its text, or the a would come through as text
  // without a press.
  input_.KeyDown(Key(kUsbA), kNone, true);
  input_.Text("a");
  input_.Flush();
  EXPECT_EQ(Words(), (std::vector<std::uint16_t>{kKeyDown}));
  // Words() has just emptied the buffer, so the same repeat is now taken, and it is there without
  // a Flush because Down waits for no text.
  input_.KeyDown(Key(kUsbDown), kNone, true);
  EXPECT_EQ(Words(), (std::vector<std::uint16_t>{kKeyDown}));
}

}  // namespace
}  // namespace zemrak
