/*
 * Checks the FLIC file header, chunk header and sub-chunk header in both directions. A byte image
 * written by hand is parsed, its fields are compared with the expected numbers, and the parsed
 * record is written out again and must match the image.
 */
#include "format/flic_records.h"

#include <gtest/gtest.h>

namespace zemrak {
namespace {

// Hand-written images, every field a distinct value at its documented offset, so that two
// fields swapped in both the parser and the writer fail.
TEST(FlicRecordsTest, FieldsLieAtTheirOffsets) {
  // Bytes not listed below stay zero, and the writer must produce zeros there too, because the
  // whole 128 bytes are compared at the end.
  std::array<std::uint8_t, 128> header{};
  const std::pair<std::size_t, std::vector<std::uint8_t>> fields[] = {
      {0, {0x11, 0x12, 0x13, 0x14}},
      {4, {0x12, 0xAF}},
      {6, {0x21, 0x22}},
      {8, {0x31, 0x32}},
      {10, {0x41, 0x42}},
      {12, {0x51, 0x52}},
      {14, {0x61, 0x62}},
      {16, {0x71, 0x72, 0x73, 0x74}},
      {80, {0x81, 0x82, 0x83, 0x84}},
      {84, {0x91, 0x92, 0x93, 0x94}}};
  for (const auto& [at, bytes] : fields) std::copy(bytes.begin(), bytes.end(), header.begin() + at);
  const FlicHeader h = FlicHeader::Parse(header);
  EXPECT_EQ(h.Size, 0x14131211u);
  EXPECT_EQ(h.Magic, kFlcMagic);
  EXPECT_EQ(h.Frames, 0x2221);
  EXPECT_EQ(h.Width, 0x3231);
  EXPECT_EQ(h.Height, 0x4241);
  EXPECT_EQ(h.Depth, 0x5251);
  EXPECT_EQ(h.Flags, 0x6261);
  EXPECT_EQ(h.Speed, 0x74737271u);
  EXPECT_EQ(h.OFrame1, 0x84838281u);
  EXPECT_EQ(h.OFrame2, 0x94939291u);
  std::vector<std::uint8_t> written;
  h.AppendTo(written);
  // With both end iterators given, std::equal also fails when the lengths differ.
  EXPECT_TRUE(std::equal(written.begin(), written.end(), header.begin(), header.end()));

  // Eight zero bytes follow the three fields and must be written back as well.
  const std::array<std::uint8_t, 16> chunk = {0x01, 0x02, 0x03, 0x04, 0xFA, 0xF1, 0x05, 0x06,
                                              0,    0,    0,    0,    0,    0,    0,    0};
  const FlicChunkHeader c = FlicChunkHeader::Parse(chunk);
  EXPECT_EQ(c.Size, 0x04030201u);
  EXPECT_EQ(c.Type, kFlicFrameType);
  EXPECT_EQ(c.SubChunks, 0x0605);
  written.clear();
  c.AppendTo(written);
  EXPECT_TRUE(std::equal(written.begin(), written.end(), chunk.begin(), chunk.end()));

  // The type is stored low byte first, so 0F 00 reads as 0x000F.
  const std::array<std::uint8_t, 6> sub = {0x0A, 0x0B, 0x0C, 0x0D, 0x0F, 0x00};
  const FlicSubChunkHeader s = FlicSubChunkHeader::Parse(sub);
  EXPECT_EQ(s.Size, 0x0D0C0B0Au);
  EXPECT_EQ(s.Type, FlicByteRun);
  written.clear();
  s.AppendTo(written);
  EXPECT_TRUE(std::equal(written.begin(), written.end(), sub.begin(), sub.end()));
}

}  // namespace
}  // namespace zemrak
