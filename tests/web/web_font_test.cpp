// The web edition's font read back with a small TrueType reader of its own: every glyph's
// outline, filled, gives back exactly the reader's glyph bits, under its character.
#include "web/web_font.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <string>

#include "format/font8x16.h"

namespace zemrak {
namespace {

// Builds the web font from the 8 x 16 glyph bits and takes it apart again. Reader fetches
// big-endian numbers at byte offsets, Directory finds the tables through it, and Rasterise turns
// one glyph's outline back into 16 row bytes. The first test walks from a character through cmap
// to a glyph number, then through loca to the outline, and compares the filled rows with the
// source bits. The second test holds the builder to one distinct, nonzero character per code.
struct Reader {
  std::span<const std::uint8_t> b;
  unsigned U16(std::size_t at) const { return b[at] << 8 | b[at + 1]; }
  int I16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(std::size_t at) const { return std::uint32_t(U16(at)) << 16 | U16(at + 2); }
};

struct Tables {
  std::map<std::string, std::pair<std::size_t, std::size_t>> at;  // offset, length
};

// Record i starts at 12 + 16 * i, behind the 12-byte file header, so the third is at 44. Its tag
// fills bytes 0 to 3, and offset and length stand at 8 and 12; the checksum between them is not
// read.
Tables Directory(const Reader& r) {
  Tables t;
  const unsigned count = r.U16(4);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t e = 12 + 16 * i;
    t.at[std::string(reinterpret_cast<const char*>(r.b.data() + e), 4)] = {r.U32(e + 8),
                                                                           r.U32(e + 12)};
  }
  return t;
}

// The glyph's outline filled on the 8 x 16 cell: the contours must be axis-parallel rectangles.
std::array<std::uint8_t, 16> Rasterise(const Reader& r, std::size_t glyph, std::size_t end,
                                       int ascent) {
  std::array<std::uint8_t, 16> rows{};
  // Two equal loca offsets mean a glyph without an outline, such as a blank cell. Returning here
  // also keeps ends.back() below from meeting an empty list.
  if (glyph == end) return rows;
  const int contours = r.I16(glyph);
  std::vector<unsigned> ends;
  for (int c = 0; c < contours; ++c) ends.push_back(r.U16(glyph + 10 + 2 * c));
  const std::size_t points = ends.back() + 1;
  std::size_t at = glyph + 10 + 2 * contours;
  at += 2 + r.U16(at);  // instructions
  std::vector<std::uint8_t> flags;
  while (flags.size() < points) {
    const std::uint8_t f = r.b[at++];
    flags.push_back(f);
    // The repeat bit: the next byte counts further copies of this flag, so one flag byte can stand
    // for several points.
    if (f & 0x08) {
      for (int k = r.b[at++]; k > 0; --k) flags.push_back(f);
    }
  }
  const auto coordinates = [&](std::uint8_t short_bit, std::uint8_t same_bit) {
    std::vector<int> v;
    int last = 0;
    for (std::uint8_t f : flags) {
      // A short delta is one unsigned byte with same_bit as its sign. Without short_bit, a set
      // same_bit means the coordinate is unchanged and takes no bytes; otherwise a signed 16-bit
      // delta follows.
      if (f & short_bit) {
        const int d = r.b[at++];
        last += (f & same_bit) ? d : -d;
      } else if (!(f & same_bit)) {
        last += r.I16(at);
        at += 2;
      }
      v.push_back(last);
    }
    return v;
  };
  // Both calls advance the shared position `at`, and the file stores all x deltas before the y
  // deltas, so this order must stay.
  const std::vector<int> xs = coordinates(0x02, 0x10);
  const std::vector<int> ys = coordinates(0x04, 0x20);
  unsigned first = 0;
  for (unsigned e : ends) {
    // Ends are inclusive point indices, so four corners give a difference of 3.
    EXPECT_EQ(e - first, 3u) << "a contour that is not a rectangle";
    int x0 = 99, x1 = -99, y0 = 99, y1 = -99;
    for (unsigned p = first; p <= e; ++p) {
      EXPECT_TRUE(flags[p] & 1);
      x0 = std::min(x0, xs[p]);
      x1 = std::max(x1, xs[p]);
      y0 = std::min(y0, ys[p]);
      y1 = std::max(y1, ys[p]);
    }
    for (int y = y0; y < y1; ++y) {
      // Font y grows upwards from the baseline while rows count downwards: y = ascent - 1 is row
      // 0, and y = -1 is row `ascent`.
      const int row = ascent - 1 - y;
      EXPECT_TRUE(row >= 0 && row < 16);
      for (int x = x0; x < x1; ++x) {
        EXPECT_TRUE(x >= 0 && x < 8);
        EXPECT_FALSE(rows[row] & (0x80 >> x)) << "overlapping contours";
        rows[row] |= static_cast<std::uint8_t>(0x80 >> x);
      }
    }
    first = e + 1;
  }
  return rows;
}

std::array<char32_t, 256> SomeCharacters() {
  std::array<char32_t, 256> c{};
  // All 256 values differ and none is zero: code 0 becomes 0x2400, code 65 stays 65, code 200
  // becomes 0x4C8.
  for (int i = 0; i < 256; ++i) c[i] = i < 0x20 ? 0x2400 + i : i < 0x80 ? i : 0x400 + i;
  return c;
}

TEST(WebFont, EveryGlyphIsTheReadersBitsUnderItsCharacter) {
  const std::array<char32_t, 256> characters = SomeCharacters();
  const std::vector<std::uint8_t> font = WebFontTrueType(Font8x16, characters);
  const Reader r{font};
  const Tables t = Directory(r);
  for (const char* tag :
       {"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"}) {
    ASSERT_TRUE(t.at.contains(tag)) << tag;
    EXPECT_EQ(t.at.at(tag).first % 4, 0u) << tag;
  }
  const std::size_t head = t.at.at("head").first;
  EXPECT_EQ(r.U16(head + 18), 16u);  // units per em: one a pixel at 16 pixels
  EXPECT_EQ(r.U16(head + 50), 1u);   // long loca offsets
  // The whole file sums to the magic number with the adjustment in place.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < font.size(); i += 4) sum += r.U32(i);
  EXPECT_EQ(sum, 0xB1B0AFBAu);
  const std::size_t hhea = t.at.at("hhea").first;
  EXPECT_EQ(r.I16(hhea + 4) - r.I16(hhea + 6), 16);  // ascender - descender: one line
  EXPECT_EQ(r.I16(hhea + 4), kWebFontAscent);
  const unsigned glyphs = r.U16(t.at.at("maxp").first + 4);
  ASSERT_EQ(glyphs, 257u);
  ASSERT_EQ(t.at.at("loca").second, 4u * (glyphs + 1));

  // cmap: the one format 4 subtable, every character to glyph code + 1.
  const std::size_t cmap = t.at.at("cmap").first;
  const std::size_t sub = cmap + r.U32(cmap + 8);
  ASSERT_EQ(r.U16(sub), 4u);
  const unsigned segments = r.U16(sub + 6) / 2;
  const auto glyph_of = [&](char32_t c) -> unsigned {
    for (unsigned s = 0; s < segments; ++s) {
      const unsigned end = r.U16(sub + 14 + 2 * s);
      const unsigned start = r.U16(sub + 16 + 2 * segments + 2 * s);
      if (c < start || c > end) continue;
      EXPECT_EQ(r.U16(sub + 16 + 6 * segments + 2 * s), 0u);  // no range offsets
      // The delta is added modulo 65536. Character 0x2400 must give glyph 1, so its delta is
      // 0xDC01: the sum 0x10001 is cut to 1.
      return (c + r.U16(sub + 16 + 4 * segments + 2 * s)) & 0xFFFF;
    }
    return 0;
  };
  const std::size_t loca = t.at.at("loca").first, glyf = t.at.at("glyf").first;
  const std::size_t hmtx = t.at.at("hmtx").first;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const unsigned g = glyph_of(characters[code]);
    ASSERT_EQ(g, unsigned(code + 1));
    EXPECT_EQ(r.U16(hmtx + 4 * g), unsigned(kGlyphWidth));
    const auto rows =
        Rasterise(r, glyf + r.U32(loca + 4 * g), glyf + r.U32(loca + 4 * g + 4), kWebFontAscent);
    for (int row = 0; row < kGlyphHeight; ++row) {
      EXPECT_EQ(rows[row], Font8x16[code * kGlyphHeight + row]) << "row " << row;
    }
  }
  // A character outside the set falls to glyph 0, which is why code n sits at glyph n + 1 and
  // there are 257 glyphs.
  EXPECT_EQ(glyph_of(0x10FF), 0u);
}

TEST(WebFont, RefusesCharactersTwiceOrNone) {
  std::array<char32_t, 256> twice = SomeCharacters();
  twice[200] = twice[100];
  EXPECT_THROW(WebFontTrueType(Font8x16, twice), std::invalid_argument);
  std::array<char32_t, 256> none = SomeCharacters();
  none[5] = 0;
  EXPECT_THROW(WebFontTrueType(Font8x16, none), std::invalid_argument);
}

}  // namespace
}  // namespace zemrak
