/*
 * Checks that the two strict text parsers for numbers and hex bytes take the whole text or return
 * nullopt, never a partial result.
 */
#include "issue_build/source_text.h"

#include <gtest/gtest.h>

namespace zemrak {
namespace {

TEST(SourceTextTest, WholeNumbersAreDigitsWithinTheirRangeAndNothingElse) {
  struct Case {
    std::string_view text;
    // Both bounds are inclusive: with 0 to 255, "255" parses and "256" doesn't. The type is long
    // long so that 4294967295 fits even where long has 32 bits.
    long long low, high;
    std::optional<long long> value;
  };
  const Case kCases[] = {
      {"0", 0, 255, 0},
      {"255", 0, 255, 255},
      {"256", 0, 255, std::nullopt},
      {"-32768", -32768, 32767, -32768},
      {"-32769", -32768, 32767, std::nullopt},
      {"-1", 0, 255, std::nullopt},  // no sign where the range has no negative numbers
      {"+1", 0, 255, std::nullopt},
      {"", 0, 255, std::nullopt},
      {" 1", 0, 255, std::nullopt},
      {"1 ", 0, 255, std::nullopt},
      {"12a", 0, 255, std::nullopt},
      {"0x10", 0, 255, std::nullopt},
      {"1.5", 0, 255, std::nullopt},
      {"99999999999999999999", 0, 255, std::nullopt},
      {"4294967295", 0, 4294967295, 4294967295},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    // An empty optional equals only another empty one, so a refused text that came back as 0 would
    // fail here.
    EXPECT_EQ(ParseWholeNumber(c.text, c.low, c.high), c.value);
  }
}

TEST(SourceTextTest, HexBytesAreDigitPairsUpToTheirCount) {
  EXPECT_EQ(HexBytes("00fFa5", 3), (std::vector<std::uint8_t>{0x00, 0xFF, 0xA5}));
  // The count is a maximum, so no digits give an empty vector, which differs from nullopt.
  EXPECT_EQ(HexBytes("", 3), std::vector<std::uint8_t>{});
  EXPECT_EQ(HexBytes("00112233", 3), std::nullopt);  // one byte too many
  EXPECT_EQ(HexBytes("abc", 3), std::nullopt);       // half a byte
  EXPECT_EQ(HexBytes("0g", 3), std::nullopt);
}

}  // namespace
}  // namespace zemrak
