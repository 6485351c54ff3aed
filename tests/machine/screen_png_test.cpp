/*
 * Writes 16-bit pixels to PNG files and reads them back, to check which bits survive, how
 * screenshots are numbered and what happens with unusable files or folders. Relative names are
 * used throughout, next to a temporary directory of each test's own.
 */
#include "machine/screen_png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

namespace zemrak {
namespace {

TEST(ScreenPng, EveryPixelValueSurvivesARoundTripApartFromBit15) {
  test_support::TempDir dir;
  // 65536 pixels hold each 16-bit value once.
  std::vector<std::uint16_t> pixels(256 * 256);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i);
  ASSERT_TRUE(WritePixelsPng("all.png", pixels.data(), 256, 256));
  const auto png = ReadPixelsPng("all.png");
  ASSERT_TRUE(png);
  ASSERT_EQ(png->pixels.size(), pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Values 0x0000 and 0x8000 both come back as 0x0000.
    ASSERT_EQ(png->pixels[i], pixels[i] & 0x7FFF) << i;
  }
}

TEST(ScreenPng, ScreenshotsNeverReplaceAFile) {
  test_support::TempDir dir;
  dir.Write("zemrak-shot-0000.png", std::string_view("not mine"));
  dir.Write("zemrak-shot-0002.png", std::string_view("not mine either"));
  const std::vector<std::uint16_t> screen(640 * 480, 0x7C00);
  // The lowest free number is taken: 0000 exists, so 0001; then 0002 exists too, so 0003.
  EXPECT_EQ(WriteScreenshot({}, screen.data(), 640, 480), "zemrak-shot-0001.png");
  EXPECT_EQ(WriteScreenshot({}, screen.data(), 640, 480), "zemrak-shot-0003.png");
  // Still the 8 bytes of "not mine".
  EXPECT_EQ(std::filesystem::file_size("zemrak-shot-0000.png"), 8u);
  const auto shot = ReadPixelsPng("zemrak-shot-0003.png");
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->pixels[12345], 0x7C00);

  // Into a folder of their own, numbered there.
  std::filesystem::create_directory("shots");
  EXPECT_EQ(WriteScreenshot("shots", screen.data(), 640, 480), "zemrak-shot-0000.png");
  EXPECT_TRUE(ReadPixelsPng("shots/zemrak-shot-0000.png"));
  // A missing folder is a failure; it is not created.
  EXPECT_FALSE(WriteScreenshot("missing", screen.data(), 640, 480));
}

TEST(ScreenPng, AFileThatIsNoPngIsNotRead) {
  test_support::TempDir dir;
  // The PNG signature is right, so the reading has to fail later.
  dir.Write("bad.png", std::string_view("\x89PNG\r\n\x1a\n garbage"));
  EXPECT_FALSE(ReadPixelsPng("bad.png"));
  EXPECT_FALSE(ReadPixelsPng("missing.png"));
}

}  // namespace
}  // namespace zemrak
