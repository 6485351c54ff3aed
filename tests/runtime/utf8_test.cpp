#include "runtime/utf8.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace zemrak {
namespace {

// The system's own converter is the independent reference for the encoding.
std::string IconvUtf8(char32_t c) {
  iconv_t converter = iconv_open("UTF-8", "UTF-32LE");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  char in_bytes[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                      static_cast<char>((c >> 16) & 0xFF), static_cast<char>(c >> 24)};
  char* in = in_bytes;
  std::size_t in_left = 4;
  char out_bytes[8] = {};
  char* out = out_bytes;
  std::size_t out_left = sizeof out_bytes;
  iconv(converter, &in, &in_left, &out, &out_left);
  iconv_close(converter);
  return std::string(out_bytes, sizeof out_bytes - out_left);
}

TEST(Utf8, CharactersAtEveryLengthsEdgesMatchTheSystemConverterAndDecodeBack) {
  const char32_t kCharacters[] = {0x00,   0x41,   0x7F,   0x80,   0x416,   0x7FF,   0x800,   0x2591,
                                  0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
  for (const char32_t c : kCharacters) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    std::string encoded;
    AppendUtf8(encoded, c);
    EXPECT_EQ(encoded, IconvUtf8(c));
    const std::string text = encoded + "z";
    std::size_t pos = 0;
    EXPECT_EQ(DecodeUtf8(text, pos), c);
    EXPECT_EQ(pos, encoded.size());
  }
}

TEST(Utf8, MalformedSequencesDecodeToNothingAndLeaveThePosition) {
  const std::string_view kMalformed[] = {
      "\x80",              // a continuation byte alone
      "\xC3",              // a sequence cut short by the end
      "\xE2\x96",          // ... after its second byte
      "\xC3(",             // a lead byte without its continuation
      "\xC0\x80",          // an overlong NUL
      "\xE0\x80\xBF",      // an overlong three-byte form
      "\xF0\x8F\xBF\xBF",  // an overlong four-byte form
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF8\x88\x80\x80",  // a five-byte lead
      "\xFF",
  };
  for (const std::string_view bytes : kMalformed) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    const std::string text = "a" + std::string(bytes);
    std::size_t pos = 1;
    EXPECT_EQ(DecodeUtf8(text, pos), std::nullopt);
    EXPECT_EQ(pos, 1u);
  }
  std::size_t end = 1;
  EXPECT_EQ(DecodeUtf8("a", end), std::nullopt);
}

}  // namespace
}  // namespace zemrak
