#include "storage/picture_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "codec/implode.h"
#include "display/cursor.h"
#include "display/image_primitives.h"
#include "runtime/program_exit.h"
#include "runtime/xms.h"
#include "storage/arena.h"
#include "storage/data_file.h"
#include "support/headless_screen.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using test_support::HeadlessScreen;

// Palette entry k is (8k mod 256, 255 - k, k), so index k converts to a known, mostly distinct
// pixel.
std::vector<std::uint8_t> TestPalette() {
  std::vector<std::uint8_t> palette(kPaletteBytes);
  for (int k = 0; k < 256; ++k) {
    palette[3 * k] = static_cast<std::uint8_t>(8 * k);
    palette[3 * k + 1] = static_cast<std::uint8_t>(255 - k);
    palette[3 * k + 2] = static_cast<std::uint8_t>(k);
  }
  return palette;
}
Pixel Converted(int k) {
  return PaletteToPixel(std::uint8_t(8 * k), std::uint8_t(255 - k), std::uint8_t(k));
}
std::uint8_t IndexAt(int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 13 + 1); }

// The stored form: word width, word height, indices, palette.
std::vector<std::uint8_t> IndexedPictureBytes(int w, int h) {
  std::vector<std::uint8_t> bytes = {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(h),
                                     std::uint8_t(h >> 8)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) bytes.push_back(IndexAt(x, y));
  }
  const auto palette = TestPalette();
  bytes.insert(bytes.end(), palette.begin(), palette.end());
  return bytes;
}

class PictureBufferTest : public testing::Test {
 protected:
  void SetUp() override {
    Arena().Init(kArenaKb);
    ASSERT_TRUE(Arena().Ok);
  }
  void TearDown() override { Arena().Done(); }

  // Writes the bytes, padded to an even count so that the even transfers keep every one.
  void Put(std::int32_t at, std::vector<std::uint8_t> bytes) {
    if (bytes.size() % 2 != 0) bytes.push_back(0);
    Arena().Seek(at);
    for (std::size_t done = 0; done < bytes.size(); done += 0x8000) {
      const std::size_t count = std::min<std::size_t>(0x8000, bytes.size() - done);
      Arena().Write(std::span(bytes).subspan(done, count));
    }
  }
  std::vector<std::uint8_t> Get(std::int32_t at, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    Arena().Seek(at);
    Arena().Read(bytes);
    return bytes;
  }
  Pixel PixelAt(std::int32_t at) {
    const auto b = Get(at, 2);
    return static_cast<Pixel>(b[0] | b[1] << 8);
  }
  Rect BoundsAt(std::int32_t at) {
    const auto b = Get(at, 8);
    auto w = [&](int i) { return static_cast<std::int16_t>(b[2 * i] | b[2 * i + 1] << 8); };
    return {w(0), w(1), w(2), w(3)};
  }
  // A PictureBuffer at the Arena's end with the given Bounds and pixel(x, y) from `colour`.
  template <typename Colour>
  std::int32_t AppendPicture(Rect bounds, Colour colour) {
    const std::int32_t position = Arena().GetSize();
    std::vector<std::uint8_t> bytes;
    for (std::int16_t v : {bounds.ax, bounds.ay, bounds.bx, bounds.by}) {
      bytes.push_back(std::uint8_t(v));
      bytes.push_back(std::uint8_t(v >> 8));
    }
    for (int y = 0; y < bounds.by - bounds.ay; ++y) {
      for (int x = 0; x < bounds.bx - bounds.ax; ++x) {
        const Pixel p = colour(x, y);
        bytes.push_back(std::uint8_t(p));
        bytes.push_back(std::uint8_t(p >> 8));
      }
    }
    Put(position, bytes);
    return position;
  }
  static int ExitCodeOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const ProgramExit& exit) {
      return exit.ExitCode();
    }
    return -1;
  }

  XmsDriver xms_;  // fresh extended memory for every test
  HeadlessScreen scope;
};

TEST_F(PictureBufferTest, ConvertPictureWritesBoundsAndPixelsAndCutsTheArena) {
  Put(1000, IndexedPictureBytes(13, 5));
  ConvertPicture(1000, 100);
  EXPECT_EQ(BoundsAt(100), (Rect{0, 0, 13, 5}));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 13; ++x) {
      // 65 index bytes: the even transfer leaves the last one behind, a fresh buffer's 0.
      const Pixel expected = (x == 12 && y == 4) ? Converted(0) : Converted(IndexAt(x, y));
      ASSERT_EQ(PixelAt(108 + 2 * (13 * y + x)), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(Arena().GetSize(), 100 + 8 + 2 * 13 * 5);
}

TEST_F(PictureBufferTest, AFullScreenPictureConvertsOverItsOwnSource) {
  // 640 x 480 in bands of 50 rows: the last band overwrites the source's first bytes, which
  // the first band has read.
  const std::int32_t position = 2;
  Put(position + kLoadGapBytes, IndexedPictureBytes(640, 480));
  ConvertPicture(position + kLoadGapBytes, position);
  EXPECT_EQ(Arena().GetSize(), position + 8 + 2 * 640 * 480);
  const auto pixels = Get(position + 8, 2 * 640 * 480 / 10);  // the first 48 rows, one read
  for (int y : {0, 1, 47}) {
    for (int x : {0, 1, 639}) {
      const std::size_t at = 2 * (std::size_t(y) * 640 + x);
      EXPECT_EQ(pixels[at] | pixels[at + 1] << 8, Converted(IndexAt(x, y))) << x << "," << y;
    }
  }
  for (int y : {449, 450, 479}) {
    for (int x : {0, 320, 639}) {
      EXPECT_EQ(PixelAt(position + 8 + 2 * (y * 640 + x)), Converted(IndexAt(x, y)));
    }
  }
}

TEST_F(PictureBufferTest, ABandConvertsItsIndicesAsTheyWereBeforeItsPixelsCoverThem) {
  // One band of 65 pixels: its index bytes are all read before any of its pixels is written,
  // also where the pixels land on them. The Bounds are written before the band is read: where
  // they fall on index bytes, those bytes are read as the Bounds' bytes.
  const std::int32_t source = 1000;
  const std::uint8_t bounds_bytes[8] = {0, 0, 0, 0, 13, 0, 5, 0};
  struct Case {
    const char* name;
    std::int32_t pixels_from_indices;  // where the pixels start, from the first index byte
  };
  for (const Case& c :
       {Case{"pixels onto the indices", 0},
        Case{"pixels starting inside the indices, the Bounds over them", 10},
        Case{"pixels running into the indices", -20}, Case{"apart, at an odd place", -899}}) {
    SCOPED_TRACE(c.name);
    const std::int32_t destination = source + 4 + c.pixels_from_indices - 8;
    Put(source, IndexedPictureBytes(13, 5));
    ConvertPicture(source, destination);
    const auto index_read = [&](int i) {
      const int in_bounds = i - (c.pixels_from_indices - 8);
      if (in_bounds >= 0 && in_bounds < 8) return bounds_bytes[in_bounds];
      return i == 13 * 5 - 1 ? std::uint8_t{0} : IndexAt(i % 13, i / 13);
    };
    EXPECT_EQ(BoundsAt(destination), (Rect{0, 0, 13, 5}));
    const auto pixels = Get(destination + 8, 2 * 13 * 5);
    for (int i = 0; i < 13 * 5; ++i) {
      ASSERT_EQ(pixels[2 * i] | pixels[2 * i + 1] << 8, Converted(index_read(i))) << i;
    }
    EXPECT_EQ(Arena().GetSize(), destination + 8 + 2 * 13 * 5);
  }
}

TEST_F(PictureBufferTest, ConversionBandsShowThroughTheEvenTransfers) {
  // Width 7: bands of 32000 div 7 = 4571 rows, 31,997 index bytes, whose last byte the even
  // transfer leaves behind: that pixel shows what the band buffer held there before.
  const int w = 7, h = 4571 * 2 + 1;
  Put(0, IndexedPictureBytes(w, h));
  const std::int32_t destination = 400000;
  ConvertPicture(0, destination);
  auto pixel = [&](int x, int y) { return PixelAt(destination + 8 + 2 * (y * w + x)); };
  EXPECT_EQ(pixel(5, 4570), Converted(IndexAt(5, 4570)));
  EXPECT_EQ(pixel(6, 4570), Converted(0));  // first band's last byte: a fresh buffer
  EXPECT_EQ(pixel(0, 4571), Converted(IndexAt(0, 4571)));
  EXPECT_EQ(pixel(6, 9141), Converted(0));  // second band: the same byte, still never read
  EXPECT_EQ(pixel(5, 9142), Converted(IndexAt(5, 9142)));
  EXPECT_EQ(pixel(6, 9142), Converted(IndexAt(6, 4571)));  // one-row band: the previous band's
}

TEST_F(PictureBufferTest, ASmallPictureConvertsInOneBand) {
  // 159 x 131: 32000 div 159 = 201 rows, cut to 131; 20,829 bytes, so only the very last index
  // byte is left behind.
  Put(0, IndexedPictureBytes(159, 131));
  ConvertPicture(0, 50000);
  EXPECT_EQ(PixelAt(50008 + 2 * (130 * 159 + 157)), Converted(IndexAt(157, 130)));
  EXPECT_EQ(PixelAt(50008 + 2 * (130 * 159 + 158)), Converted(0));
}

TEST_F(PictureBufferTest, PicturesThatCannotBeBandedAreADamagedDataFile) {
  struct Case {
    const char* name;
    int w, h;
  };
  for (const Case& c : {Case{"width 0", 0, 10}, Case{"wider than 15998", 15999, 1},
                        Case{"larger than the Arena", 15998, 200}}) {
    SCOPED_TRACE(c.name);
    Put(0, {std::uint8_t(c.w), std::uint8_t(c.w >> 8), std::uint8_t(c.h), std::uint8_t(c.h >> 8)});
    EXPECT_EQ(ExitCodeOf([] { ConvertPicture(0, 1000); }), 255);
  }
  const std::int32_t wide = AppendPicture(Rect{0, 0, 16000, 0}, [](int, int) { return 0; });
  EXPECT_EQ(ExitCodeOf([&] { DrawPicture(wide); }), 255);
}

TEST_F(PictureBufferTest, AFullScreenPictureDrawsInTwentyBands) {
  struct Case {
    Rect bounds;
    int bands;
  };
  const Case cases[] = {
      {{0, 0, 640, 480}, 20},  // 24 rows each
      {{0, 0, 640, 50}, 3},    // 24, 24, 2
      {{5, 7, 6, 480}, 1},     // 1 wide: bands of 15998 rows
      {{0, 0, 640, 0}, 0},     // no rows
      {{10, 10, 10, 20}, 0},   // no columns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bounds.bx << "x" << c.bounds.by);
    const std::int32_t position =
        AppendPicture(c.bounds, [](int x, int y) { return Pixel(1 + x + 3 * y); });
    const std::uint64_t changes_before = scope.machine().ChangeCount();
    DrawPicture(position);
    EXPECT_EQ(scope.machine().ChangeCount() - changes_before, std::uint64_t(c.bands));
    for (int y = c.bounds.ay; y < c.bounds.by; y += 23) {
      for (int x = c.bounds.ax; x < c.bounds.bx; x += 37) {
        ASSERT_EQ(scope.At(x, y), Pixel(1 + (x - c.bounds.ax) + 3 * (y - c.bounds.ay)))
            << x << "," << y;
      }
    }
    CutArenaBack(position);
  }
  const std::int32_t last = AppendPicture(Rect{0, 0, 640, 480}, [](int, int y) { return 1 + y; });
  DrawPicture(last);
  EXPECT_EQ(scope.At(0, 456), 457);
  EXPECT_EQ(scope.At(639, 479), 480);
}

TEST_F(PictureBufferTest, TransparentDrawingMovesByTheOffsetAndSkipsZero) {
  std::fill(scope.screen().begin(), scope.screen().end(), 0x5555);
  const std::int32_t zeros = AppendPicture(Rect{0, 0, 640, 480}, [](int, int) { return 0; });
  DrawPictureTransparent(zeros, Point{3, 4});
  for (Pixel p : scope.screen()) ASSERT_EQ(p, 0x5555);

  const std::int32_t stripes =
      AppendPicture(Rect{10, 20, 14, 22}, [](int x, int) { return x % 2 ? 0x7C00 : 0; });
  DrawPictureTransparent(stripes, Point{-10, 5});
  EXPECT_EQ(scope.At(0, 25), 0x5555);
  EXPECT_EQ(scope.At(1, 25), 0x7C00);
  EXPECT_EQ(scope.At(3, 26), 0x7C00);
  EXPECT_EQ(scope.At(4, 26), 0x5555);
  EXPECT_EQ(scope.At(1, 27), 0x5555);
  // A picture that lands partly or wholly off the screen is clipped.
  DrawPictureTransparent(stripes, Point{627, 458});
  EXPECT_EQ(scope.At(638, 478), 0x7C00);
  EXPECT_EQ(scope.At(639, 479), 0x5555);
  DrawPictureTransparent(stripes, Point{-20, -30});
}

TEST_F(PictureBufferTest, ExtractRegionReadsRowsOfThePictureStorage) {
  const std::int32_t position =
      AppendPicture(Rect{100, 100, 104, 103}, [](int x, int y) { return Pixel(10 * y + x + 1); });
  Put(Arena().GetSize(), {0xEE, 0x00, 0xEE, 0x00});  // what follows the picture
  ImageBlock image(64);

  ExtractRegion(position, Rect{0, 0, 4, 3}, image);  // the whole picture
  ASSERT_EQ(image.Width(), 4);
  ASSERT_EQ(image.Height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(image.At(x, y), 10 * y + x + 1);
  }

  ExtractRegion(position, Rect{2, 1, 6, 3}, image);  // past the right edge: the next row
  EXPECT_EQ(image.At(1, 0), 14);
  EXPECT_EQ(image.At(2, 0), 21);
  EXPECT_EQ(image.At(3, 0), 22);
  EXPECT_EQ(image.At(2, 1), 0xEE);  // past the last row: what follows

  ExtractRegion(position, Rect{3, 2, 1, 1}, image);  // inverted: empty
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
}

TEST_F(PictureBufferTest, ExtractRegionNeverReadsOutsideTheArena) {
  const std::int32_t position =
      AppendPicture(Rect{0, 0, 4, 2}, [](int x, int y) { return Pixel(10 * y + x + 1); });
  ImageBlock image(64);
  ExtractRegion(position, Rect{-3, 0, 2, 1}, image);  // starts before the Arena's first byte
  EXPECT_EQ(image.Width(), 5);
  // Pixel -3..-1 of row 0 would lie at bytes 2, 4, 6: inside the Bounds, inside the Arena.
  EXPECT_EQ(image.At(3, 0), 1);
  ExtractRegion(position, Rect{0, -3, 1, 1}, image);  // rows before the Arena read as 0
  EXPECT_EQ(image.At(0, 0), 0);
  EXPECT_EQ(image.At(0, 3), 1);

  // A 4 x 2 picture that ends with the Arena's block; a region 8 wide from row 1 reads 4 pixels
  // of the picture, the rest would lie beyond the block.
  const std::int32_t near_end = kArenaBytes - 8 - 2 * 4 * 2;
  Put(near_end, {0, 0, 0, 0, 4, 0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0});
  ExtractRegion(near_end, Rect{0, 1, 8, 3}, image);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(image.At(x, 0), x < 4 ? 5 + x : 0) << x;
    EXPECT_EQ(image.At(x, 1), 0) << x;
  }

  ImageBlock small(4);
  EXPECT_EQ(ExitCodeOf([&] { ExtractRegion(position, Rect{0, 0, 4, 2}, small); }), 255);
}

TEST_F(PictureBufferTest, ASavedScreenRegionDrawsBackTheScreen) {
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) scope.At(x, y) = Pixel(x ^ (y << 5));
  }
  Put(0, {1, 2, 3});
  const std::int32_t end = Arena().GetSize();
  const Rect region{600, 10, 640, 480};
  const std::int32_t position = SaveScreenRegion(region);
  EXPECT_EQ(position, end);
  EXPECT_EQ(BoundsAt(position), region);
  EXPECT_EQ(Arena().GetSize(), position + 8 + 2 * 40 * 470);
  const std::vector<std::uint16_t> before(scope.screen().begin(), scope.screen().end());
  std::fill(scope.screen().begin(), scope.screen().end(), 0);
  DrawPicture(position);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 600 && y >= 10;
      ASSERT_EQ(scope.At(x, y), inside ? before[y * 640 + x] : 0) << x << "," << y;
    }
  }
}

TEST_F(PictureBufferTest, ARegionBeyondTheScreenSavesZeroThere) {
  std::fill(scope.screen().begin(), scope.screen().end(), 0x1234);
  const std::int32_t position = SaveScreenRegion(Rect{630, 470, 650, 490});
  EXPECT_EQ(PixelAt(position + 8), 0x1234);                 // (630, 470)
  EXPECT_EQ(PixelAt(position + 8 + 2 * 10), 0);             // (640, 470)
  EXPECT_EQ(PixelAt(position + 8 + 2 * (10 * 20 + 9)), 0);  // (639, 480)
  EXPECT_EQ(Arena().GetSize(), position + 8 + 2 * 20 * 20);
  DrawPicture(position);  // back onto the screen, clipped
  EXPECT_EQ(scope.At(639, 479), 0x1234);
  EXPECT_EQ(ExitCodeOf([] { SaveScreenRegion(Rect{-20000, 0, 20000, 1}); }), 255);
}

TEST_F(PictureBufferTest, DerivePictureAppendsADarkenedCopy) {
  const Pixel values[] = {0x7FFF, 0x0001, 0x8000, 0x4210};
  const std::int32_t position =
      AppendPicture(Rect{5, 6, 9, 7}, [&](int x, int) { return values[x]; });
  const std::int32_t derived = DerivePicture(position);
  EXPECT_EQ(derived, position + 8 + 2 * 4);
  EXPECT_EQ(BoundsAt(derived), (Rect{5, 6, 9, 7}));
  EXPECT_EQ(PixelAt(derived + 8), 0x3DEF);
  EXPECT_EQ(PixelAt(derived + 10), 0);
  EXPECT_EQ(PixelAt(derived + 12), 0);
  EXPECT_EQ(PixelAt(derived + 14), 0x2108);
  EXPECT_EQ(PixelAt(position + 8), 0x7FFF);  // the original stays
  EXPECT_EQ(Arena().GetSize(), derived + 16);
}

TEST_F(PictureBufferTest, LoadPictureDecompressesAboveTheEndAndConvertsDown) {
  test_support::TempDir dir;
  const std::vector<std::uint8_t> picture = IndexedPictureBytes(31, 17);
  std::vector<std::uint8_t> file(100, 0);
  const auto stream = Implode(picture, ImplodeLiterals::Binary, 4096);
  file.insert(file.end(), stream.begin(), stream.end());
  dir.Write(kDataFileName, file);
  Put(0, std::vector<std::uint8_t>(50, 7));
  const std::int32_t position = LoadPicture(100);
  EXPECT_EQ(position, 50);
  EXPECT_EQ(BoundsAt(position), (Rect{0, 0, 31, 17}));
  EXPECT_EQ(PixelAt(position + 8 + 2 * (16 * 31 + 29)), Converted(IndexAt(29, 16)));
  EXPECT_EQ(Arena().GetSize(), position + 8 + 2 * 31 * 17);
}

}  // namespace
}  // namespace zemrak
