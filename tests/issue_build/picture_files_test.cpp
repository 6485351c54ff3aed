#include "issue_build/picture_files.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "issue_build/issue_fixture.h"
#include "issue_build/issue_text.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZEMRAK_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEMRAK_HEAP_FROM_SANITIZER 1
#endif
#endif
#ifdef ZEMRAK_HEAP_FROM_SANITIZER
// The sanitizer runtime's own count (GCC installs no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace zemrak {
namespace {

// The hi-colour value the reader converts a palette entry to.
unsigned HiColour(const IndexedPictureRecord& p, unsigned index) {
  return ((p.Palette[3 * index] & 0xF8u) << 7) | ((p.Palette[3 * index + 1] & 0xF8u) << 2) |
         (p.Palette[3 * index + 2] >> 3);
}

TEST(PictureFilesTest, TransparencyFollowsTheRole) {
  test_support::TempDir dir;
  // Left half transparent, right half opaque: black at the top, a gradient below.
  std::vector<std::uint8_t> rgba(64 * 32 * 4);
  for (std::size_t y = 0; y < 32; ++y) {
    for (std::size_t x = 0; x < 64; ++x) {
      std::uint8_t* p = &rgba[4 * (y * 64 + x)];
      const bool black = y < 8;
      p[0] = black ? 0 : static_cast<std::uint8_t>(4 * x);
      p[1] = black ? 3 : static_cast<std::uint8_t>(8 * y);
      p[2] = black ? 0 : 100;
      p[3] = x < 32 ? 0 : 255;
    }
  }
  test_support::WriteRgbaPng(dir.Path() / "p.png", 64, 32, rgba);
  struct Case {
    PictureRole role;
    const char* name;
  };
  for (const Case& c :
       {Case{PictureRole::TransparentPixel0, "pixel 0"},
        Case{PictureRole::TransparentIndex0, "index 0"}, Case{PictureRole::Opaque, "opaque"}}) {
    SCOPED_TRACE(c.name);
    const auto picture = ReadPicturePng(dir.Path() / "p.png", c.role, "p.png");
    ASSERT_EQ(picture.Width, 64);
    ASSERT_EQ(picture.Height, 32);
    EXPECT_TRUE(picture ==
                ReadPicturePng(dir.Path() / "p.png", c.role, "p.png"));  // the same every time
    for (std::size_t y = 0; y < 32; ++y) {
      for (std::size_t x = 0; x < 64; ++x) {
        const unsigned index = picture.At(static_cast<int>(x), static_cast<int>(y));
        if (c.role == PictureRole::Opaque) continue;
        if (x < 32) {
          ASSERT_EQ(index, 0u) << x << "," << y;
        } else {
          ASSERT_NE(index, 0u) << x << "," << y;
          if (c.role == PictureRole::TransparentPixel0) {
            ASSERT_NE(HiColour(picture, index), 0u);
          }
        }
      }
    }
    if (c.role != PictureRole::Opaque) {
      EXPECT_EQ(HiColour(picture, 0), 0u);
    }
  }
}

TEST(PictureFilesTest, PalettePngsAndGifsComeBackAsTheyWere) {
  test_support::TempDir dir;
  const auto picture = test_support::PatternPicture(37, 23, 4);
  WritePalettePng(dir.Path() / "p.png", picture, PictureRole::TransparentIndex0);
  EXPECT_TRUE(ReadPicturePng(dir.Path() / "p.png", PictureRole::TransparentPixel0, "p.png") ==
              picture);
  const auto frames = test_support::MovingSquareFrames(11, 200, 160, 5);
  WriteAnimationGif(dir.Path() / "a.gif", frames, 70);
  std::uint32_t speed_ms = 0;
  const auto read = ReadAnimationFrames(dir.Path() / "a.gif", "a.gif", speed_ms);
  EXPECT_EQ(speed_ms, 70u);
  ASSERT_EQ(read.size(), frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) EXPECT_TRUE(read[f] == frames[f]) << f;
}

// The bytes the process's heap holds, from the allocator in use.
std::size_t HeapBytesInUse() {
#ifdef ZEMRAK_HEAP_FROM_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// An animation whose palette changes for one frame and comes back, again and again: the GIF
// gives those frames colour tables of their own and the others the global one. Writing it holds
// on to no memory, and every frame reads back with its own colours.
TEST(PictureFilesTest, GifWhosePaletteComesBackLeavesNothingBehind) {
  test_support::TempDir dir;
  auto frames = test_support::MovingSquareFrames(40, 200, 160, 3);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    frames[f].Palette = frames.front().Palette;
    if (f % 2 == 1) frames[f].Palette[3 * 17] = static_cast<std::uint8_t>(f);
  }
  WriteAnimationGif(dir.Path() / "warm.gif", frames, 50);  // whatever is set up once
  const std::size_t before = HeapBytesInUse();
  WriteAnimationGif(dir.Path() / "a.gif", frames, 50);
  const std::size_t after = HeapBytesInUse();
  // 20 colour tables of 792 bytes each were lost before; a few bytes of noise are allowed.
  EXPECT_LT(after, before + 792) << after - before << " bytes more in use";
  std::uint32_t speed_ms = 0;
  const auto read = ReadAnimationFrames(dir.Path() / "a.gif", "a.gif", speed_ms);
  ASSERT_EQ(read.size(), frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) EXPECT_TRUE(read[f] == frames[f]) << f;
}

// Every byte the font draws converts to a character and back to itself, except the two whose
// codes the reader takes for line ends; the letters the font draws other glyphs for are refused.
TEST(IssueTextTest, EveryByteRoundTripsAndMissingGlyphsAreRefused) {
  for (unsigned code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const std::string byte(1, static_cast<char>(code));
    std::string error;
    const auto back = IssueTextFromUtf8(IssueTextToUtf8(byte), &error);
    if (code == 0x0A || code == 0x0D) {
      EXPECT_FALSE(back);
      EXPECT_NE(error.find("line end"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, byte);
  }
  EXPECT_EQ(*IssueTextFromUtf8("Журнал ± ©", nullptr), "\x86\xE3\xE0\xAD\xA0\xAB \xF1 \xFC");
  for (const char* refused : {"Ё", "ё", "№", "—", "\t", "\xD0", "€", "♪", "◙"}) {
    SCOPED_TRACE(refused);
    std::string error;
    EXPECT_FALSE(IssueTextFromUtf8(refused, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace zemrak
