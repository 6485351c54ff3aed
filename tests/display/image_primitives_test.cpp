/*
 * Checks the routines that darken, fill, mirror and overlay images in memory and that turn palette
 * pictures into 15-bit pixels. Most tests build an image with known pixels, run one routine and
 * compare the result with values worked out by separate, simpler arithmetic. Pixels outside the
 * affected part are often compared as well, so a wrong clip or a stray write shows. Two tests
 * repeat this over many start columns and widths, because the routines handle pixels in groups
 * with a remainder.
 */
#include "display/image_primitives.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "runtime/program_exit.h"

namespace zemrak {
namespace {

// An image whose pixel (x, y) is 100 * y + x + 1, so every pixel differs and none is 0.
ImageBlock Numbered(std::uint16_t w, std::uint16_t h) {
  // The values stay distinct only up to 100 columns: in a wider image, (100, 0) and (0, 1) would
  // both be 101.
  ImageBlock image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.At(x, y) = static_cast<Pixel>(100 * y + x + 1);
  }
  return image;
}

// Independent of the mask arithmetic: take the three components apart and halve each.
Pixel HalvedComponents(std::uint32_t p) {
  // Five bits for each component; bit 15 belongs to none and is dropped. For 0x7FFF each component
  // is 31 and halves to 15, which gives 0x3DEF.
  const std::uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
  return static_cast<Pixel>((r / 2) << 10 | (g / 2) << 5 | (b / 2));
}

TEST(DarkenImageTest, HalvesEveryComponentOfEveryValue) {
  ImageBlock image(256, 256);  // all 65,536 values, bit 15 included
  // The pixel's index is its value, so the loop below can recompute the expected result from the
  // index alone.
  for (std::uint32_t p = 0; p < 65536; ++p) image.Pixels()[p] = static_cast<Pixel>(p);
  DarkenImage(0, 0, 256, 256, image);
  for (std::uint32_t p = 0; p < 65536; ++p) {
    ASSERT_EQ(image.Pixels()[p], HalvedComponents(p)) << "pixel " << p;
  }
  struct Case {
    Pixel in, out;
  };
  // 0x0021 has green 1 and blue 1, and both halve to 0. Shifting the whole pixel without a mask
  // would give 0x0010, with green's lowest bit moved into blue.
  for (const Case& c : {Case{0x7FFF, 0x3DEF}, Case{0x8000, 0}, Case{0x0021, 0}}) {
    EXPECT_EQ(DarkenPixel(c.in), c.out) << std::hex << c.in;
  }
}

TEST(DarkenImageTest, DarkensOnlyTheRectangleAndClipsIt) {
  ImageBlock image = Numbered(5, 4);
  // A copy is needed because DarkenImage works in place.
  const ImageBlock before = image;
  DarkenImage(3, 2, 10, 10, image);  // reaches past the right and bottom edges
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      // The rectangle starts at (3, 2), so of its 10 x 10 pixels only columns 3 and 4 in rows 2
      // and 3 lie inside the image.
      const bool inside = x >= 3 && y >= 2;
      EXPECT_EQ(image.At(x, y), inside ? DarkenPixel(before.At(x, y)) : before.At(x, y));
    }
  }
}

TEST(FillImageRectTest, FillsTheClippedRectangle) {
  struct Case {
    std::int16_t x, y;
    std::uint16_t w, h;
    int x0, y0, x1, y1;  // expected filled part
  };
  // The end bounds are exclusive. In the second case columns -2 to 1 and rows -1 to 1 are asked
  // for; columns 0 and 1 and rows 0 and 1 remain, so both ends are 2. Equal bounds mean that
  // nothing is filled.
  const Case cases[] = {
      {1, 1, 2, 2, 1, 1, 3, 3},    // inside
      {-2, -1, 4, 3, 0, 0, 2, 2},  // over the top-left corner
      {3, 2, 50, 50, 3, 2, 5, 4},  // over the bottom-right corner
      {7, 0, 3, 3, 0, 0, 0, 0},    // wholly outside
      {0, 0, 0, 4, 0, 0, 0, 0},    // empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    ImageBlock image = Numbered(5, 4);
    const ImageBlock before = image;
    FillImageRect(c.x, c.y, 0x1234, c.w, c.h, image);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) {
        const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        EXPECT_EQ(image.At(x, y), inside ? 0x1234 : before.At(x, y));
      }
    }
  }
}

TEST(MirrorImageTest, ReversesEveryRowAndWritesTheHeader) {
  const ImageBlock source = Numbered(3, 2);
  // Only a capacity of 16 pixels; MirrorImage gives the image its width and height from the
  // source.
  ImageBlock destination(16);
  MirrorImage(source, destination);
  ASSERT_EQ(destination.Width(), 3);
  ASSERT_EQ(destination.Height(), 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(destination.At(x, y), source.At(2 - x, y));
  }

  // A row of one pixel is its own mirror image. The destination still holds the 3 x 2 picture from
  // above, so this also covers using it again for another shape.
  const ImageBlock column = Numbered(1, 4);
  MirrorImage(column, destination);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(destination.At(0, y), column.At(0, y));
}

// The source has 16 pixels and the destination room for 15. The failure arrives as a ProgramExit
// exception with code 255.
TEST(MirrorImageTest, ADestinationTooSmallIsADamagedDataFile) {
  const ImageBlock source = Numbered(4, 4);
  ImageBlock destination(15);
  try {
    MirrorImage(source, destination);
    // Reached only if MirrorImage returns normally.
    FAIL() << "no failure";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.ExitCode(), 255);
  }
  // The width is still 0, so the check comes before the header is written.
  EXPECT_EQ(destination.Width(), 0);
}

TEST(OverlayImageTest, CopiesEveryNonZeroPixel) {
  ImageBlock source(4, 1);
  source.At(0, 0) = 0;
  source.At(1, 0) = 0x8000;  // opaque: only 0 is transparent
  source.At(2, 0) = 0x0001;
  source.At(3, 0) = 0;
  // Holds 1, 2, 3, 4, so the two pixels under transparent ones must still read 1 and 4.
  ImageBlock destination = Numbered(4, 1);
  OverlayImage(source, destination);
  EXPECT_EQ(destination.At(0, 0), 1);
  EXPECT_EQ(destination.At(1, 0), 0x8000);
  EXPECT_EQ(destination.At(2, 0), 0x0001);
  EXPECT_EQ(destination.At(3, 0), 4);

  // The source is four pixels wide and this image two; the two outer source pixels must be left
  // out.
  ImageBlock smaller = Numbered(2, 1);  // writes only as far as its own pixels go
  OverlayImage(source, smaller);
  EXPECT_EQ(smaller.At(1, 0), 0x8000);
}

// The primitives take pixels eight at a time and the rest one by one: every width and start
// column up to a few groups of eight, each pixel against its own rule.
TEST(PixelRunsTest, EveryPixelOfARowFollowsItsRuleWhereverTheRowStartsAndEnds) {
  constexpr int kWidth = 40;
  for (int x = 0; x < 10; ++x) {
    // The longest run ends at 9 + 30 = 39, so at least one untouched column stays to the right,
    // where a write past the end would show. Width 0 is included.
    for (int w = 0; x + w <= kWidth && w <= 30; ++w) {
      SCOPED_TRACE(testing::Message() << "from " << x << ", " << w << " wide");
      ImageBlock darkened = Numbered(kWidth, 2);
      // Darkens row 1 only; row 0 is there to show writes that land in the wrong row.
      DarkenImage(static_cast<std::int16_t>(x), 1, static_cast<std::uint16_t>(w), 1, darkened);
      // A source w pixels long with a transparent pixel every third one and at each end.
      ImageBlock source(static_cast<std::uint16_t>(w), 1);
      for (int i = 0; i < w; ++i) {
        // The pattern shifts with x, so transparent pixels fall on different places within a group
        // of eight.
        const bool clear = i % 3 == x % 3 || i == 0 || i == w - 1;
        // Bit 15 keeps an opaque pixel from being 0 and from equalling a numbered pixel of the
        // destination.
        source.At(i, 0) = clear ? kTransparent : static_cast<Pixel>(0x8000 | (7 * i + x));
      }
      ImageBlock overlaid = Numbered(static_cast<std::uint16_t>(w), 1);
      OverlayImage(source, overlaid);
      for (int i = 0; i < kWidth; ++i) {
        const Pixel before = Numbered(kWidth, 2).At(i, 1);
        const bool inside = i >= x && i < x + w;
        ASSERT_EQ(darkened.At(i, 1), inside ? HalvedComponents(before) : before) << "column " << i;
        ASSERT_EQ(darkened.At(i, 0), Numbered(kWidth, 2).At(i, 0)) << "column " << i;
      }
      for (int i = 0; i < w; ++i) {
        // Pixel(i + 1) is what Numbered put into row 0, to be seen wherever the source is
        // transparent.
        const Pixel shown = source.At(i, 0) != kTransparent ? source.At(i, 0) : Pixel(i + 1);
        ASSERT_EQ(overlaid.At(i, 0), shown) << "pixel " << i;
      }
    }
  }
}

// Supplies a palette of 256 entries, three bytes each in the order red, green, blue, and computes
// the pixel expected for an index. The palette is a member so that it outlives the pictures that
// the tests build over it.
class ConvertIndexedTest : public testing::Test {
 protected:
  ConvertIndexedTest() {
    for (int k = 0; k < 256; ++k) {
      // Each component follows another rule, so swapped components give a wrong pixel.
      palette[3 * k] = static_cast<std::uint8_t>(k);
      palette[3 * k + 1] = static_cast<std::uint8_t>(255 - k);
      palette[3 * k + 2] = static_cast<std::uint8_t>(k ^ 0x5A);
    }
  }
  static Pixel Expected(int r, int g, int b) {
    // Dividing by 8 keeps the upper five bits, and the factors 1024 and 32 move red and green to
    // bits 10 and 5. 255 becomes 31, and anything below 8 becomes 0.
    return static_cast<Pixel>((r / 8) * 1024 + (g / 8) * 32 + b / 8);
  }
  Pixel ExpectedOf(int k) const {
    return Expected(palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]);
  }
  std::array<std::uint8_t, kPaletteBytes> palette{};
};

TEST_F(ConvertIndexedTest, ConvertsEveryPaletteEntry) {
  std::vector<std::uint8_t> indices(256);
  for (int k = 0; k < 256; ++k) indices[k] = static_cast<std::uint8_t>(k);
  const IndexedPicture source(16, 16, indices, palette);
  ImageBlock destination(16, 16);
  ConvertIndexedRegion(0, 0, 0, 0, 16, 16, source, destination);
  for (int k = 0; k < 256; ++k) ASSERT_EQ(destination.Pixels()[k], ExpectedOf(k)) << "index " << k;

  // The picture is not built again, yet the new colours are expected: it refers to the caller's
  // palette and does not hold a copy.
  palette[0] = palette[1] = palette[2] = 255;
  palette[3] = palette[4] = palette[5] = 7;
  ConvertIndexedRegion(0, 0, 0, 0, 2, 1, source, destination);
  EXPECT_EQ(destination.At(0, 0), 0x7FFF);
  EXPECT_EQ(destination.At(1, 0), 0);  // all components below 8: transparent later on
}

TEST_F(ConvertIndexedTest, ConvertsEveryPixelWhereverTheRegionStartsAndEnds) {
  constexpr int kWidth = 40;
  std::vector<std::uint8_t> indices(kWidth);
  // 37 is odd, so the 40 indices all differ even after wrapping to a byte, and a pixel taken from
  // the wrong column is noticed.
  for (int i = 0; i < kWidth; ++i) indices[i] = static_cast<std::uint8_t>(37 * i + 11);
  const IndexedPicture source(kWidth, 1, indices, palette);
  for (int x = 0; x < 10; ++x) {
    for (int w = 0; x + w <= kWidth && w <= 30; ++w) {
      SCOPED_TRACE(testing::Message() << "from " << x << ", " << w << " wide");
      ImageBlock destination(kWidth + 3, 1);
      // No entry of this palette converts to 0x7777: its red part 29 needs k from 232 to 239,
      // where green is 2 and not 27. A pixel still holding it was surely not written.
      FillImageRect(0, 0, 0x7777, kWidth + 3, 1, destination);
      // From column x of the source to column x + 3 of the destination.
      ConvertIndexedRegion(static_cast<std::int16_t>(x), 0, static_cast<std::int16_t>(x + 3), 0,
                           static_cast<std::uint16_t>(w), 1, source, destination);
      for (int i = 0; i < kWidth + 3; ++i) {
        // The destination starts three columns further right, so source and destination never
        // share the same alignment.
        const int from = i - 3;
        const bool written = from >= x && from < x + w;
        ASSERT_EQ(destination.At(i, 0), written ? ExpectedOf(indices[from]) : 0x7777)
            << "column " << i;
      }
    }
  }
}

TEST_F(ConvertIndexedTest, UsesBothRowLengthsAndClipsToBothImages) {
  // Source 4 x 3, indices 1..12; destination 5 x 4.
  std::vector<std::uint8_t> indices(12);
  for (int i = 0; i < 12; ++i) indices[i] = static_cast<std::uint8_t>(i + 1);
  const IndexedPicture source(4, 3, indices, palette);
  ImageBlock destination(5, 4);
  FillImageRect(0, 0, 0x7777, 5, 4, destination);
  // The arguments are the source corner, the destination corner and the size. Two columns and two
  // rows survive the clipping.
  ConvertIndexedRegion(1, 1, 3, 2, 3, 5, source, destination);  // 3 x 5 from (1,1) to (3,2)
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const int c = x - 3, r = y - 2;  // offsets inside the region
      // Clipped by the destination's right edge (c < 2) and bottom edge (r < 2), and by the
      // source's bottom edge (1 + r < 3).
      const bool written = c >= 0 && c < 2 && r >= 0 && r < 2;
      // The source row is 4 long, the destination row 5. For pixel (4, 3), c and r are 1, so the
      // source position is 2 * 4 + 2 = 10, which holds index 11.
      EXPECT_EQ(destination.At(x, y), written ? ExpectedOf(indices[(1 + r) * 4 + 1 + c]) : 0x7777);
    }
  }
}

// The skip goes by index, not by colour: entry 0 of this palette is (0, 255, 0x5A), which does not
// convert to 0.
TEST_F(ConvertIndexedTest, TheTransparentVariantSkipsIndexZero) {
  const std::vector<std::uint8_t> indices = {0, 5, 0, 9};
  const IndexedPicture source(2, 2, indices, palette);
  ImageBlock destination(2, 2);
  FillImageRect(0, 0, 0x1111, 2, 2, destination);
  ConvertIndexedRegionTransparent(0, 0, 0, 0, 2, 2, source, destination);
  EXPECT_EQ(destination.At(0, 0), 0x1111);
  EXPECT_EQ(destination.At(1, 0), ExpectedOf(5));
  EXPECT_EQ(destination.At(0, 1), 0x1111);
  EXPECT_EQ(destination.At(1, 1), ExpectedOf(9));
}

TEST(IndexedPictureTest, ParseChecksTheBytesAgainstTheHeader) {
  // Width 3 and height 2, low byte first, then six indices. The palette follows and starts at byte
  // 4 + 6 = 10.
  std::vector<std::uint8_t> bytes = {3, 0, 2, 0, 1, 2, 3, 4, 5, 6};
  bytes.resize(bytes.size() + kPaletteBytes, 0);
  bytes[10 + 3 * 6] = 0xF8;  // red of index 6
  const auto picture = IndexedPicture::Parse(bytes);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->Width(), 3);
  EXPECT_EQ(picture->Height(), 2);
  // Column 2 of row 1 is position 1 * 3 + 2 = 5, the last index.
  EXPECT_EQ(picture->Index(2, 1), 6);
  EXPECT_EQ(picture->Palette()[18], 0xF8);

  // One byte short of the size that the header calls for is enough to be refused; three bytes do
  // not even hold the header.
  bytes.pop_back();
  EXPECT_FALSE(IndexedPicture::Parse(bytes).has_value());
  EXPECT_FALSE(IndexedPicture::Parse(std::span(bytes).first(3)).has_value());
}

TEST(IndexedPictureTest, AViewOverTooFewIndicesKeepsOnlyItsWholeRows) {
  const std::array<std::uint8_t, kPaletteBytes> palette{};
  const std::vector<std::uint8_t> indices(7, 1);
  const IndexedPicture picture(3, 10, indices, palette);
  // Seven indices make two whole rows of three; the odd one is dropped and the height given as 10
  // is lowered to 2.
  EXPECT_EQ(picture.Height(), 2);
  ImageBlock destination(3, 10);
  ConvertIndexedRegion(0, 0, 0, 0, 3, 10, picture, destination);  // reads no more than 6 bytes
}

}  // namespace
}  // namespace zemrak
