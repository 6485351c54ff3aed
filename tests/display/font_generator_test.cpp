// The build's font generator, run on small hand-made console fonts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/font_repertoire.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using test_support::RunProcess;
using test_support::ToolPath;
using test_support::TempDir;

const std::string kGenerator = ToolPath("font_generator");

void Le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Utf8(std::vector<std::uint8_t>& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<std::uint8_t>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<std::uint8_t>(0xC0 | c >> 6));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  }
}

// A version 2 font of 256 glyphs in which glyph g has every row g and lists the repertoire's
// character of code g (the pointer triangle of 10h under its alternative code point), after a
// character sequence that must not count. (gzread takes an uncompressed file as it is.)
std::vector<std::uint8_t> Psf2Font() {
  std::vector<std::uint8_t> font;
  for (std::uint32_t v : {0x864AB572u, 0u, 32u, 1u, 256u, 16u, 16u, 8u}) Le32(font, v);
  for (int g = 0; g < 256; ++g) font.insert(font.end(), 16, static_cast<std::uint8_t>(g));
  for (int g = 0; g < 256; ++g) {
    const char32_t c = g == 0x10 ? char32_t{0x25B6} : kFontRepertoire[g];
    if (c != 0) Utf8(font, c);
    font.push_back(0xFE);
    Utf8(font, U'\u0416');  // a sequence: Ж with a mark, not Ж itself
    Utf8(font, U'\u0301');
    font.push_back(0xFF);
  }
  return font;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FontGeneratorTest, PicksEachCodesGlyphThroughItsCharacter) {
  TempDir dir;
  dir.Write("font.psf", Psf2Font());
  const auto r = RunProcess(kGenerator, {"font.psf", "font.cpp"}, dir.Path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string source = ReadText(dir.Path() / "font.cpp");
  for (int code : {0x01, 0x10, 0x41, 0x86, 0xB0, 0xF0, 0xFE}) {
    SCOPED_TRACE(code);
    char hex[8];
    std::snprintf(hex, sizeof hex, " 0x%02X,", code);
    std::string row;
    for (int i = 0; i < 16; ++i) row += hex;
    char tail[16];
    std::snprintf(tail, sizeof tail, "  // %02Xh", code);
    EXPECT_NE(source.find(row + tail), std::string::npos);
  }
  // Blank codes stay blank.
  std::string zeros;
  for (int i = 0; i < 16; ++i) zeros += " 0x00,";
  EXPECT_NE(source.find(zeros + "  // FFh"), std::string::npos);
}

TEST(FontGeneratorTest, AMissingGlyphFailsTheBuild) {
  // A version 1 font of 256 glyphs whose table lists only 'A'.
  std::vector<std::uint8_t> font = {0x36, 0x04, 0x02, 16};
  font.resize(4 + 256 * 16, 0x55);
  for (int g = 0; g < 256; ++g) {
    if (g == 0x41) font.insert(font.end(), {0x41, 0x00});
    font.insert(font.end(), {0xFF, 0xFF});
  }
  TempDir dir;
  dir.Write("font.psf", font);
  const auto r = RunProcess(kGenerator, {"font.psf", "font.cpp"}, dir.Path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("no glyph for U+263A (code 01h)"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "font.cpp"));

  dir.Write("cut.psf", std::vector<std::uint8_t>(font.begin(), font.begin() + 4 + 256 * 16 + 3));
  EXPECT_EQ(RunProcess(kGenerator, {"cut.psf", "font.cpp"}, dir.Path()).exit_code, 1);
}

}  // namespace
}  // namespace zemrak
