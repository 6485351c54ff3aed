/*
 * Tests the code page 866 conversions in both directions. Single codes are compared with iconv
 * over the whole byte range, then whole UTF-8 strings are converted, including ones that must be
 * refused with the offset of the offending character.
 */
#include "runtime/cp866.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace zemrak {
namespace {

// The system's own converter is the independent reference for the code page.
char32_t IconvCp866ToUnicode(std::uint8_t code) {
  // Naming the byte order keeps iconv from writing a byte order mark, which would fill the
  // four-byte buffer. Code 80h gives bytes 10 04 00 00, joined below as 10h | 400h = U+0410.
  iconv_t converter = iconv_open("UTF-32LE", "CP866");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  char in_byte = static_cast<char>(code);
  char* in = &in_byte;
  std::size_t in_left = 1;
  unsigned char out_bytes[4] = {};
  char* out = reinterpret_cast<char*>(out_bytes);
  std::size_t out_left = 4;
  iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  return out_bytes[0] | (out_bytes[1] << 8) | (out_bytes[2] << 16) | (char32_t{out_bytes[3]} << 24);
}

TEST(Cp866, EveryCodeMatchesTheSystemConverterAndRoundTrips) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char32_t unicode = Cp866ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_EQ(unicode, IconvCp866ToUnicode(static_cast<std::uint8_t>(code)));
    EXPECT_EQ(UnicodeToCp866(unicode), code);
  }
}

TEST(Cp866, Utf8ConversionReportsWhereItFails) {
  struct Case {
    std::string_view utf8;
    std::optional<std::string_view> cp866;
    // nullopt marks input that must be refused; bad_offset is compared only then.
    std::size_t bad_offset;
  };
  const Case kCases[] = {
      {"Земрак", "\x87\xa5\xac\xe0\xa0\xaa", 0},
      {"█▀▄ ■", "\xdb\xdf\xdc\x20\xfe", 0},
      {"ab€c", std::nullopt, 2},       // not in the code page
      {"ab\xd0", std::nullopt, 2},     // cut inside a character
      {"a\xc0\x80", std::nullopt, 1},  // overlong form
      {"", "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.utf8);
    std::size_t bad = 0;
    const std::optional<std::string> got = Utf8ToCp866(c.utf8, &bad);
    // Must stop the test on a mismatch, since *c.cp866 is read below whenever got holds a value.
    ASSERT_EQ(got.has_value(), c.cp866.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.cp866);
      EXPECT_EQ(Cp866ToUtf8(*got), c.utf8);
    } else {
      EXPECT_EQ(bad, c.bad_offset);
    }
  }
}

}  // namespace
}  // namespace zemrak
