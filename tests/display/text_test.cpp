/*
 * Checks text drawing, the 8 x 16 font behind it and the helpers that split and centre text.
 * Drawing tests fill an image with a known colour or pattern, draw, and rebuild the expected
 * pixels from the glyph's own bits, so they hold for whatever shapes the font has. The font's
 * shapes and character assignments are tested separately. The line tests build a table of start
 * offsets first and then fetch lines through it, since GetTextLine needs both the table and the
 * text it was built from.
 */
#include "display/text.h"

#include <gtest/gtest.h>

#include <string>

#include "display/font_repertoire.h"
#include "display/image_primitives.h"
#include "runtime/cp866.h"

namespace zemrak {
namespace {

// Each colour component is 1, so the canvas is neither 0, which means a see-through background,
// nor a colour the tests draw with.
constexpr Pixel kCanvas = 0x0421;

class DrawTextTest : public testing::Test {
 protected:
  // Wide enough for eight cells, with eight rows left below a line drawn at the top.
  DrawTextTest() : image(64, 24) { FillImageRect(0, 0, kCanvas, 64, 24, image); }

  // Expects the glyph `code` in the 8 x 16 cell at (x, y); background 0 means the canvas shows.
  void ExpectGlyph(int x, int y, std::uint8_t code, Pixel foreground, Pixel background,
                   bool underline = false) {
    // The whole cell must lie inside the image, as every one of its pixels is read. Bit 7 of a row
    // is the leftmost pixel, and an underline turns all of row 15 into ink.
    const auto glyph = Glyph(Font8x16, code);
    for (int r = 0; r < 16; ++r) {
      for (int k = 0; k < 8; ++k) {
        const bool ink = (underline && r == 15) || (glyph[r] & (0x80 >> k));
        const Pixel expected = ink ? foreground : (background != 0 ? background : kCanvas);
        ASSERT_EQ(image.At(x + k, y + r), expected) << "code " << int(code) << " " << k << "," << r;
      }
    }
  }
  int CountNotCanvas() const {
    int count = 0;
    for (std::size_t i = 0; i < image.PixelCount(); ++i) count += image.Pixels()[i] != kCanvas;
    return count;
  }

  ImageBlock image;
};

TEST_F(DrawTextTest, AColourCodeSetsBothColoursAndTakesNoRoom) {
  // The code ends after two digits, so the A and B that follow are text although they are hex
  // digits too. B sits at 3 + 8 = 11 and x = 19 is untouched, so the code's four characters take
  // no width.
  DrawText(3, 2, TextWhite, "@X1FAB", image);
  ExpectGlyph(3, 2, 'A', 0x6739, 0x2954);
  ExpectGlyph(11, 2, 'B', 0x6739, 0x2954);
  EXPECT_EQ(image.At(19, 2), kCanvas);
  // The next call starts from its own colours again.
  DrawText(3, 2, TextWhite, "A", image);
  // The foreground tells the two calls apart: 0x6739 came from the code, 0x7FFF comes from
  // TextWhite.
  ExpectGlyph(3, 2, 'A', 0x7FFF, 0x2954);
}

TEST_F(DrawTextTest, OnlyAtSignCapitalXAndTwoCapitalHexDigitsMakeACode) {
  // One entry for each way to miss: small x, another letter, a small hex digit, a letter past F,
  // and texts that end before both digits, where the parser must not read beyond the end.
  const std::string not_codes[] = {"@x1F", "@Y1F", "@X1f", "@XG0", "@X1", "@X"};
  for (const std::string& text : not_codes) {
    SCOPED_TRACE(text);
    // Without a fresh canvas, glyphs left by the previous text could satisfy the checks.
    FillImageRect(0, 0, kCanvas, 64, 24, image);
    DrawText(0, 0, TextWhiteOnBlue, text, image);
    for (std::size_t i = 0; i < text.size(); ++i) {
      ExpectGlyph(8 * int(i), 0, static_cast<std::uint8_t>(text[i]), 0x7FFF, 0x001F);
    }
  }
}

TEST_F(DrawTextTest, ABackgroundOfZeroLeavesTheImageUnderClearBits) {
  DrawText(0, 0, MakeColourPair(0x7C00, 0), "\x8F", image);  // П
  ExpectGlyph(0, 0, 0x8F, 0x7C00, 0);
  DrawText(8, 0, MakeColourPair(0x7C00, 0x03E0), "\x8F", image);
  ExpectGlyph(8, 0, 0x8F, 0x7C00, 0x03E0);
}

TEST_F(DrawTextTest, UnderlinedSpacesDrawOneLineAtRowFifteen) {
  DrawTextUnderlined(4, 3, MakeColourPair(0x6739, 0), "  ", image);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Row 15 of a cell at y = 3 is y = 18, and two cells from x = 4 end before x = 20. Spaces
      // have no ink, so the underline is all that appears.
      const bool line = y == 18 && x >= 4 && x < 20;
      ASSERT_EQ(image.At(x, y), line ? 0x6739 : kCanvas) << x << "," << y;
    }
  }
  // This cell covers rows 0 to 15, clear of the line left at y = 18, so the canvas still shows
  // behind the letter.
  DrawTextUnderlined(0, 0, TextHeading, "@X0Eg", image);  // underline in the code's foreground
  ExpectGlyph(0, 0, 'g', 0x672F, 0, true);
}

TEST_F(DrawTextTest, AnEmptyTextDrawsNothing) {
  DrawText(0, 0, TextSelected, "", image);
  // A code with no text after it must not paint even a background cell.
  DrawText(0, 0, TextSelected, "@X12", image);
  EXPECT_EQ(CountNotCanvas(), 0);
}

TEST_F(DrawTextTest, GlyphPixelsOutsideTheImageAreNotWritten) {
  ImageBlock strip(20, 16);  // the section view's strips: drawn at y = 1, the last row cut off
  FillImageRect(0, 0, kCanvas, 20, 16, strip);
  // The cells start at x = 1, 9 and 17, so the third keeps columns 17 to 19. Starting at y = 1
  // pushes glyph row 15 to y = 16, just outside.
  DrawText(1, 1, TextWhiteOnBlue, "\xDB\xDB\xDB", strip);  // full blocks, third one cut off
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 20; ++x) {
      ASSERT_EQ(strip.At(x, y), (x >= 1 && y >= 1) ? 0x7FFF : kCanvas) << x << "," << y;
    }
  }
  // The cell spans x from -4 to 3 and y from -8 to 7, which makes (3, 7) its last pixel inside the
  // image.
  DrawText(-4, -8, TextWhiteOnBlue, "\xDB", strip);
  EXPECT_EQ(strip.At(3, 7), 0x7FFF);
  // Text wholly outside the image writes nothing.
  ImageBlock untouched(20, 16);
  FillImageRect(0, 0, kCanvas, 20, 16, untouched);
  // Forty cells from x = -100 reach x = 219, so the text passes the image's columns and only its y
  // keeps it out. The next two calls touch the right and top edges exactly without overlapping.
  DrawText(-100, 100, TextWhiteOnBlue, std::string(40, '\xDB'), untouched);
  DrawText(20, 0, TextWhiteOnBlue, "\xDB", untouched);
  DrawText(0, -16, TextWhiteOnBlue, "\xDB", untouched);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(untouched.At(x, y), kCanvas) << x << "," << y;
  }
}

// Every glyph drawn whole inside the image matches the glyph's bits, pixel for pixel, in both
// colour modes and underlined, over an image that holds a pattern; and the same glyph cut by the
// image's right edge draws the same columns that remain.
TEST(DrawGlyphTest, EveryGlyphWholeOrCutMatchesItsBits) {
  // The pattern runs from 0x0F0F to at most 0x0F0F + 9 + 240 = 0x1008, so it meets neither the
  // foreground nor the painted background.
  const Pixel fg = 0x1234, under = 0x0F0F;
  for (const Pixel bg : {Pixel{0}, Pixel{0x4321}}) {
    for (const bool underline : {false, true}) {
      for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(testing::Message() << code << " bg " << bg << " underline " << underline);
        // Drawn at x = 1, the cell fills columns 1 to 8, leaving a guard column on each side of
        // the whole image; the cut one keeps only columns 1 to 5.
        ImageBlock whole(10, 16), cut(6, 16);
        for (ImageBlock* image : {&whole, &cut}) {
          for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < image->Width(); ++x) image->At(x, y) = under + x + 16 * y;
          }
        }
        // Built by count, so code 0 is a real character and not the end of the string. A lone @ is
        // too short for a colour code and is drawn as a glyph.
        const std::string text(1, static_cast<char>(code));
        const ColourPair colours = MakeColourPair(fg, bg);
        (underline ? DrawTextUnderlined : DrawText)(1, 0, colours, text, whole, Font8x16);
        (underline ? DrawTextUnderlined : DrawText)(1, 0, colours, text, cut, Font8x16);
        const auto glyph = Glyph(Font8x16, static_cast<std::uint8_t>(code));
        for (int y = 0; y < 16; ++y) {
          const unsigned bits = underline && y == 15 ? 0xFF : glyph[y];
          for (int x = 0; x < 10; ++x) {
            const Pixel pattern = under + x + 16 * y;
            const bool in_cell = x >= 1 && x < 9;
            // in_cell is tested first, because at x = 0 the shift count would be negative.
            const bool set = in_cell && (bits & (0x80u >> (x - 1)));
            const Pixel expected = set ? fg : (in_cell && bg != 0) ? bg : pattern;
            ASSERT_EQ(whole.At(x, y), expected) << x << "," << y;
            if (x < 6) {
              ASSERT_EQ(cut.At(x, y), expected) << "cut " << x << "," << y;
            }
          }
        }
      }
    }
  }
}

TEST(FontTest, TheTableHoldsTheRepertoire) {
  auto blank = [](std::uint8_t code) {
    for (std::uint8_t row : Glyph(Font8x16, code)) {
      if (row != 0) return false;
    }
    return true;
  };
  EXPECT_TRUE(blank(0x00));
  EXPECT_TRUE(blank(0x20));
  EXPECT_TRUE(blank(0xFF));
  // Apart from the three blanks above, each code must have at least one pixel set.
  for (int code = 0x01; code <= 0xFE; ++code) {
    if (code != 0x20) {
      EXPECT_FALSE(blank(static_cast<std::uint8_t>(code))) << code;
    }
  }
  // Letters leave row 15 free for the underline; capitals stand on row 11.
  for (int code = 0; code < 256; ++code) {
    // The gap from 0xB0 to 0xDF holds box drawing and blocks, which need row 15 to join with the
    // cell below.
    const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
                        (code >= 0x80 && code <= 0xAF) || (code >= 0xE0 && code <= 0xEF);
    if (letter) {
      EXPECT_EQ(Glyph(Font8x16, static_cast<std::uint8_t>(code))[15], 0) << code;
    }
  }
  // One Latin capital and the first and last Russian ones. Their ink has to start in row 2 and end
  // in row 11.
  for (std::uint8_t code : {std::uint8_t{'H'}, std::uint8_t{0x80}, std::uint8_t{0x9F}}) {
    const auto glyph = Glyph(Font8x16, code);
    EXPECT_EQ(glyph[0] | glyph[1] | glyph[12] | glyph[13] | glyph[14] | glyph[15], 0) << int(code);
    EXPECT_NE(glyph[2], 0);
    EXPECT_NE(glyph[11], 0);
  }
  // Box drawing and blocks fill all 16 rows so that they join.
  EXPECT_NE(Glyph(Font8x16, 0xB3)[0], 0);  // │
  EXPECT_NE(Glyph(Font8x16, 0xB3)[15], 0);
  EXPECT_NE(Glyph(Font8x16, 0xBA)[15], 0);                              // ║
  for (std::uint8_t row : Glyph(Font8x16, 0xDB)) EXPECT_EQ(row, 0xFF);  // █
}

TEST(FontTest, TheRepertoireIsCodePage866WithThePcSignsAtTheTop) {
  for (int code = 0x20; code <= 0xEF; ++code) {
    // Code page 866 has a control character here, while the font shows a house; it is checked on
    // its own below.
    if (code == 0x7F) continue;
    EXPECT_EQ(kFontRepertoire[code], Cp866ToUnicode(static_cast<std::uint8_t>(code))) << code;
  }
  EXPECT_EQ(kFontRepertoire[0x01], U'\u263A');  // ☺
  EXPECT_EQ(kFontRepertoire[0x7F], U'\u2302');  // ⌂
  EXPECT_EQ(kFontRepertoire[0xF0], U'\u2261');  // ≡, not Ё
  EXPECT_EQ(kFontRepertoire[0xFB], U'\u221A');  // √
  EXPECT_EQ(kFontRepertoire[0xFC], U'\u00A9');  // ©
  EXPECT_EQ(kFontRepertoire[0xFE], U'\u25A0');  // ■
  // Zero stands for no character, which matches the blank glyphs of these two codes.
  EXPECT_EQ(kFontRepertoire[0x00], 0u);
  EXPECT_EQ(kFontRepertoire[0xFF], 0u);
}

struct LineCase {
  std::string text;
  // The offset at which each line starts. It may lie past the end of the text, as the cases ending
  // in a CR show.
  LineTable table;
  std::vector<std::string> lines;
};

TEST(LineTableTest, SplitsAtCarriageReturns) {
  // A line starts two bytes after the CR before it: in the first text the CR is at 2 and the next
  // line at 4. In "a\rb" the start is 3, the length of the text, so the b is lost and the second
  // line is empty.
  const LineCase cases[] = {
      {"ab\r\ncd", {0, 4}, {"ab", "cd"}},
      {"", {0}, {""}},
      {"ab\r\n", {0, 4}, {"ab", ""}},
      {"\r\n\r\nx", {0, 2, 4}, {"", "", "x"}},
      {"a\rb", {0, 3}, {"a", ""}},  // the byte after a CR is skipped unexamined
      {"a\r", {0, 3}, {"a", ""}},   // a CR as the last byte
      {"a\nb", {0}, {"a\nb"}},      // a lone LF ends nothing
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const LineTable table = BuildLineTable(c.text);
    EXPECT_EQ(table, c.table);
    for (std::size_t n = 0; n < c.lines.size(); ++n) {
      EXPECT_EQ(GetTextLine(n, table, c.text), c.lines[n]) << n;
    }
    EXPECT_EQ(GetTextLine(table.size(), table, c.text), "");  // beyond the table
  }
}

TEST(LineTableTest, ALineKeepsAtMost255Characters) {
  // The CR is at offset 300 and y at 302. Cutting the first line to 255 characters must not move
  // the start of the second.
  const std::string text = std::string(300, 'x') + "\r\ny";
  const LineTable table = BuildLineTable(text);
  EXPECT_EQ(GetTextLine(0, table, text), std::string(255, 'x'));
  EXPECT_EQ(GetTextLine(1, table, text), "y");
}

TEST(CenterTextTest, PadsBothSidesEqually) {
  struct Case {
    std::size_t length, pad;
  };
  // The pad is half of what is missing to 80, rounded down: 77 leaves 3, so one space goes on each
  // side and the result is 79 wide.
  for (const Case& c : {Case{79, 0}, Case{76, 2}, Case{77, 1}, Case{0, 40}, Case{80, 0}}) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'T');
    EXPECT_EQ(CenterText(text), std::string(c.pad, ' ') + text + std::string(c.pad, ' '));
  }
  // Text longer than 80 comes back unpadded and uncut.
  EXPECT_EQ(CenterText(std::string(90, 'L')), std::string(90, 'L'));
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(255), std::string(255, ' '));
}

}  // namespace
}  // namespace zemrak
