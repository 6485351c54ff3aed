/*
 * Checks the data file header by writing known values, looking at single bytes of the result and
 * parsing it back, and checks which signatures are accepted.
 */
#include "format/data_file_header.h"

#include <gtest/gtest.h>

namespace zemrak {
namespace {

TEST(DataFileHeader, FieldsLieAtTheirOffsets) {
  DataFileHeader h;
  h.Signature = kDataFileSignature;
  h.ArticleCount = 0x0102;
  h.SectionCount = 0x0304;
  h.ListCount = 0x0506;
  h.CoverBlockOffset = 0x11121314;
  h.TitlePicture = -2;
  h.InfoArticle = 0x12345;
  const auto bytes = h.Serialize();
  EXPECT_EQ(bytes[6], 0);
  EXPECT_EQ(bytes[7], 0x02);
  // The numbers are stored low byte first, so the byte at a field's own offset is its low one.
  EXPECT_EQ(bytes[9], 0x04);
  EXPECT_EQ(bytes[11], 0x06);
  EXPECT_EQ(bytes[13], 0x14);
  EXPECT_EQ(bytes[16], 0x11);
  // -2 is stored as FE FF FF FF in bytes 61 to 64.
  EXPECT_EQ(bytes[61], 0xFE);
  EXPECT_EQ(bytes[64], 0xFF);
  const DataFileHeader back = DataFileHeader::Parse(bytes);
  EXPECT_EQ(back.Serialize(), bytes);
  EXPECT_EQ(back.InfoArticleNumber(), 0x2345);  // used modulo 65536
}

// The seventh byte must be zero and letter case counts, so a further character or a small z makes
// the signature invalid.
TEST(DataFileHeader, SignatureIsCompared) {
  struct Case {
    std::array<std::uint8_t, 7> signature;
    bool valid;
  };
  const Case kCases[] = {
      {{'Z', 'e', 'm', 'r', 'a', 'k', 0}, true},
      {{'Z', 'e', 'm', 'r', 'a', 'k', '6'}, false},
      {{'Z', 'e', 'm', 'r', 'a', 0, 0}, false},
      {{'z', 'e', 'm', 'r', 'a', 'k', 0}, false},
  };
  for (const Case& c : kCases) {
    DataFileHeader h;
    h.Signature = c.signature;
    EXPECT_EQ(h.SignatureValid(), c.valid);
  }
}

}  // namespace
}  // namespace zemrak
