// The sample issue's pictures and animations as the reader will use them: full-screen pictures
// where the screen needs them, cover highlights that fill the slanted hit strips of their
// entries, the opaque title strip of the article backdrop, the panels of the chart and the
// information view, and animations long enough for the two animated items.
#include <gtest/gtest.h>

#include <algorithm>

#include "issue_build/flic_animation.h"
#include "sample/built_sample.h"

namespace zemrak {
namespace {

using test_support::BuiltSample;

class SampleArtworkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sample_.error.empty()) << sample_.error; }
  const BuiltSample& sample_ = test_support::TheBuiltSample();
};

// Whether the reader draws the pixel: a colour whose channels are all below 8 becomes the
// hi-colour value 0, which every transparent copy skips.
bool Opaque(const IndexedPictureRecord& p, int x, int y) {
  const std::uint8_t* c = &p.Palette[3 * p.At(x, y)];
  return (c[0] | c[1] | c[2]) >= 8;
}

// The share of opaque pixels in a rectangle of the picture (right and bottom edges exclusive).
double OpaqueShare(const IndexedPictureRecord& p, int x0, int y0, int x1, int y1) {
  if (x1 <= x0 || y1 <= y0) return 0.0;
  int opaque = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) opaque += Opaque(p, x, y);
  }
  return opaque / double((x1 - x0) * (y1 - y0));
}

TEST_F(SampleArtworkTest, FullScreenPicturesFillTheScreen) {
  const struct {
    const char* what;
    std::int32_t offset;
  } kPictures[] = {{"title", sample_.header.TitlePicture},
                   {"cover", sample_.header.BackgroundPicture},
                   {"list background", sample_.header.ListBackground}};
  for (const auto& picture : kPictures) {
    SCOPED_TRACE(picture.what);
    const IndexedPictureRecord p = sample_.Picture(picture.offset);
    EXPECT_EQ(p.Width, 640);
    EXPECT_EQ(p.Height, 480);
  }
  // The information picture is only as wide as the panel that slides in (an even width, which the
  // reader's even transfers convert whole), the backdrop only as high as its rule above the text:
  // the reader keeps them in its memory while articles open over them.
  const IndexedPictureRecord info = sample_.Picture(sample_.header.InfoPicture);
  EXPECT_EQ(info.Width, 204);
  EXPECT_EQ(info.Height, 480);
  const IndexedPictureRecord backdrop = sample_.Picture(sample_.header.ArticleBackdrop);
  EXPECT_EQ(backdrop.Width, 640);
  EXPECT_EQ(backdrop.Height, 86);
  // The title and the cover are drawn opaquely and show no black holes.
  EXPECT_EQ(OpaqueShare(sample_.Picture(sample_.header.TitlePicture), 0, 0, 640, 480), 1.0);
  EXPECT_EQ(OpaqueShare(sample_.Picture(sample_.header.BackgroundPicture), 0, 0, 640, 480), 1.0);
}

TEST_F(SampleArtworkTest, BackdropTitleStripIsOpaqueAndTheRestMostlyTransparent) {
  const IndexedPictureRecord p = sample_.Picture(sample_.header.ArticleBackdrop);
  // The article view copies rows 15 to 30 as they are: a transparent pixel there would show black.
  EXPECT_EQ(OpaqueShare(p, 0, 15, 640, 31), 1.0);
  // The rule above the text ends it.
  EXPECT_EQ(OpaqueShare(p, 0, 84, 640, 86), 1.0);
  EXPECT_LT(OpaqueShare(p, 0, 46, 640, 84), 0.05)
      << "the chart view shows the background through it";
}

TEST_F(SampleArtworkTest, ChartStripsAndInformationPanelAreWhereTheViewsTakeThem) {
  const IndexedPictureRecord list = sample_.Picture(sample_.header.ListBackground);
  EXPECT_GT(OpaqueShare(list, 2, 0, 82, 361), 0.9);
  EXPECT_EQ(OpaqueShare(list, 82, 0, 640, 480), 0.0);
  EXPECT_EQ(OpaqueShare(list, 0, 361, 82, 480), 0.0);
  const IndexedPictureRecord info = sample_.Picture(sample_.header.InfoPicture);
  EXPECT_EQ(OpaqueShare(info, 2, 0, 203, 480), 1.0);
  EXPECT_EQ(OpaqueShare(info, 203, 0, info.Width, 480), 0.0);
}

// The cover's hit test for an entry whose picture has its top-left corner at (x1, y1): the strip
// below the box's top 40 rows, sheared upward by 11/128 of the screen column.
bool InHitStrip(int x1, int y1, int width, int height, int x, int y) {
  if (x < x1 || x > x1 + width) return false;
  const int d = static_cast<std::int16_t>(x * -11) / 128;
  return y1 + 40 + d <= y && y <= y1 + height + d;
}

TEST_F(SampleArtworkTest, CoverHighlightsFillTheSlantedHitStrips) {
  constexpr int kCorners[4][2] = {{159, 131}, {135, 161}, {157, 203}, {109, 239}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(testing::Message() << "cover entry " << k);
    const IndexedPictureRecord p = sample_.Picture(sample_.header.CoverPicture(k));
    const int x1 = kCorners[k][0], y1 = kCorners[k][1];
    ASSERT_LE(x1 + p.Width, 640);
    ASSERT_LE(y1 + p.Height, 480);
    int opaque = 0, outside = 0, strip = 0, covered = 0;
    for (int y = 0; y < p.Height; ++y) {
      for (int x = 0; x < p.Width; ++x) {
        const bool in_strip = InHitStrip(x1, y1, p.Width, p.Height, x1 + x, y1 + y);
        opaque += Opaque(p, x, y);
        outside += Opaque(p, x, y) && !in_strip;
        strip += in_strip;
        covered += Opaque(p, x, y) && in_strip;
      }
    }
    // The highlight lies in its strip, and fills most of it.
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(covered, strip * 3 / 4);
  }
}

TEST_F(SampleArtworkTest, AnimationsSuitTheirItems) {
  const struct {
    const char* what;
    std::int32_t offset;
    std::int32_t end_offset;
    std::size_t min_frames;
    int visible_width, visible_height;  // of the 200 x 160 corner, inside the screen
  } kItems[] = {{"exit item", sample_.header.ExitAnimation, 145000, 16, 200, 160},
                {"information item", sample_.header.InfoAnimation, 30000, 12, 192, 135}};
  for (const auto& item : kItems) {
    SCOPED_TRACE(item.what);
    const FlicDecodeResult result =
        DecodeFlicAnimation(sample_.data_file, item.offset, item.end_offset, 100);
    EXPECT_TRUE(result.Problems.empty());
    ASSERT_GE(result.Frames.size(), item.min_frames);
    EXPECT_LE(result.Frames.size(), 100u);
    EXPECT_GE(result.Header.Width, 200);
    EXPECT_GE(result.Header.Height, 160);
    for (std::size_t f = 0; f < result.Frames.size(); ++f) {
      SCOPED_TRACE(testing::Message() << "frame " << f + 1);
      const IndexedPictureRecord& frame = result.Frames[f];
      // Something to see in the visible part of the corner, nothing outside it.
      EXPECT_GT(OpaqueShare(frame, 0, 0, item.visible_width, item.visible_height), 0.05);
      EXPECT_EQ(OpaqueShare(frame, item.visible_width, 0, frame.Width, frame.Height), 0.0);
      EXPECT_EQ(OpaqueShare(frame, 0, item.visible_height, item.visible_width, frame.Height), 0.0);
      if (f > 0) {
        EXPECT_FALSE(frame.Indices == result.Frames[f - 1].Indices)
            << "a frame that shows no change";
      }
    }
  }
}

TEST_F(SampleArtworkTest, ExitOpensStepByStep) {
  const FlicDecodeResult result =
      DecodeFlicAnimation(sample_.data_file, sample_.header.ExitAnimation, 145000, 100);
  ASSERT_GE(result.Frames.size(), 16u);
  // Frames 1 to 13 open the item while the mouse rests on it, letting light through, and the exit
  // sequence, frames 13 to 16, floods it with light: each frame is brighter than the one before.
  const auto brightness = [&](std::size_t f) {
    const IndexedPictureRecord& frame = result.Frames[f];
    long sum = 0;
    for (int y = 0; y < 160; ++y) {
      for (int x = 0; x < 200; ++x) {
        const std::uint8_t* c = &frame.Palette[3 * frame.At(x, y)];
        sum += c[0] + c[1] + c[2];
      }
    }
    return sum;
  };
  for (std::size_t f = 1; f < 16; ++f) {
    EXPECT_GT(brightness(f), brightness(f - 1)) << "frame " << f + 1;
  }
}

TEST_F(SampleArtworkTest, InformationLoopWrapsSmoothly) {
  const FlicDecodeResult result =
      DecodeFlicAnimation(sample_.data_file, sample_.header.InfoAnimation, 30000, 100);
  // The item loops through frames 1 to FrameCount - 2; the frame after the last one shown is the
  // first again, so the two frames past the loop repeat its first two.
  ASSERT_GE(result.Frames.size(), 14u);
  const std::size_t loop = result.Frames.size() - 2;
  EXPECT_TRUE(result.Frames[loop].Indices == result.Frames[0].Indices);
  EXPECT_TRUE(result.Frames[loop + 1].Indices == result.Frames[1].Indices);
  EXPECT_TRUE(result.Frames[loop].Palette == result.Frames[0].Palette);
  // Its lamps are lit by palette cycling: every frame brings colours of its own.
  for (std::size_t f = 1; f < loop; ++f) {
    EXPECT_FALSE(result.Frames[f].Palette == result.Frames[f - 1].Palette) << "frame " << f + 1;
  }
}

}  // namespace
}  // namespace zemrak
