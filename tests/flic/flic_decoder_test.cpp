/*
 * Builds FLIC animations byte by byte in memory and checks the pictures, palettes and problem
 * messages that decoding them gives. Most cases go through DecodeFlicAnimation, which collects all
 * frames at once; the others call Init on a FlicDecoder and then NextFrame on one buffer until it
 * returns false. That buffer holds four bytes, the pixels and, directly behind the picture's own
 * pixels, the 768 palette bytes. Damaged input is expected to leave the frames decoded so far
 * together with a message, not to throw.
 */
#include "flic/flic_decoder.h"

#include <gtest/gtest.h>

#include "format/byte_reader.h"
#include "issue_build/flc_encoder.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_fixture.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using SubChunks = std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>;

// Builds an animation from raw chunks for the decoder's edge cases.
struct RawFlic {
  // The animation so far, header first. Each method appends to it, so the order of the calls is
  // the order of the chunks, and size() is the offset of the next one.
  std::vector<std::uint8_t> bytes;
  RawFlic(std::uint16_t width, std::uint16_t height) {
    FlicHeader header;
    header.Width = width;
    header.Height = height;
    header.AppendTo(bytes);
  }
  // Appends a well-formed frame. Sizes include their own headers, 6 bytes for a sub-chunk and 16
  // for the frame, so the body is built first and measured: 15 bytes of data give a sub-chunk of
  // 21 and a frame of 37. The sub-chunk count is cut to 16 bits, so 100,000 is stored as 34,464.
  void Frame(const SubChunks& subs) {
    std::vector<std::uint8_t> body;
    ByteWriter w(body);
    for (const auto& [type, data] : subs) {
      w.I32(static_cast<std::int32_t>(6 + data.size()));
      w.U16(type);
      w.Bytes(data);
    }
    FlicChunkHeader{static_cast<std::uint32_t>(16 + body.size()), kFlicFrameType,
                    static_cast<std::uint16_t>(subs.size())}
        .AppendTo(bytes);
    bytes.insert(bytes.end(), body.begin(), body.end());
  }
  // A frame chunk header claiming `size`, with nothing behind it.
  void FrameHeader(std::uint32_t size) { FlicChunkHeader{size, kFlicFrameType, 1}.AppendTo(bytes); }
  // Writes the size as given, with no data behind it, so that a test can state a size which
  // contradicts the bytes that follow.
  void SubChunkHeader(std::uint32_t size, std::uint16_t type) {
    FlicSubChunkHeader{size, type}.AppendTo(bytes);
  }
  // Appends a chunk that is not a frame, padded with zeros up to its size. Sizes up to 16 get the
  // header alone, and so do those with the top bit set, which stand for negative sizes and would
  // otherwise ask for gigabytes of padding.
  void Other(std::uint32_t size) {
    FlicChunkHeader{size, 0x1234, 0}.AppendTo(bytes);
    if (size > 16 && size < 0x80000000) bytes.resize(bytes.size() + size - 16, 0);
  }
};

std::vector<std::string> Messages(const FlicDecodeResult& result) {
  std::vector<std::string> messages;
  for (const auto& [offset, message] : result.Problems) messages.push_back(message);
  return messages;
}

TEST(FlicDecoderTest, ChunkTypesPaletteAndEndRule) {
  {
    SCOPED_TRACE("two colour packets set entries 0, 1 and 5; a frame of 16 bytes repeats");
    RawFlic flic(4, 2);
    // Two packets: skip 0 and set 2 entries, then skip 3 from entry 2 and set 1, which is entry 5
    // at palette bytes 15 to 17.
    flic.Frame({{FlicColor256, {2, 0, 0, 2, 1, 2, 3, 4, 5, 6, 3, 1, 7, 8, 9}}});
    flic.Frame({});
    // With an end offset of 0, any chunk that is not a frame ends at or beyond it, so this one
    // closes the animation. The frames before it are still decoded.
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    ASSERT_EQ(decoded.Frames.size(), 2u);
    const auto& palette = decoded.Frames[1].Palette;
    EXPECT_EQ(palette[0], 1);
    EXPECT_EQ(palette[5], 6);
    EXPECT_EQ(palette[15], 7);
    EXPECT_EQ(palette[6], 0);
    EXPECT_TRUE(decoded.Problems.empty());
  }
  {
    SCOPED_TRACE("one colour packet of count 0 sets all 256 entries; COLOR_64 leaves them");
    RawFlic flic(2, 2);
    std::vector<std::uint8_t> all = {1, 0, 0, 0};
    for (int i = 0; i < 768; ++i) all.push_back(static_cast<std::uint8_t>(i * 3 + 1));
    flic.Frame({{FlicColor256, all}});
    // If this were decoded, its 9s would show from entry 1 on.
    flic.Frame({{FlicColor64, {1, 0, 1, 0, 9, 9, 9}}});
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    ASSERT_EQ(decoded.Frames.size(), 2u);
    for (int i = 0; i < 768; ++i) {
      ASSERT_EQ(decoded.Frames[1].Palette[i], static_cast<std::uint8_t>(i * 3 + 1)) << i;
    }
  }
  {
    SCOPED_TRACE("a DELTA_FLC line starting with FFFEh skips two lines");
    RawFlic flic(4, 4);
    // The skip word does not use up the line count: the count is 1, FFFEh is -2 and moves down two
    // lines, and the packet after it still belongs to that one line.
    flic.Frame({{FlicDeltaFlc, {1, 0, 0xFE, 0xFF, 1, 0, 0, 1, 9, 8}}});
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    ASSERT_EQ(decoded.Frames.size(), 1u);
    EXPECT_EQ(decoded.Frames[0].At(0, 2), 9);
    EXPECT_EQ(decoded.Frames[0].At(1, 2), 8);
    EXPECT_EQ(decoded.Frames[0].At(0, 0), 0);
  }
  {
    SCOPED_TRACE("DELTA_FLI, BYTE_RUN with a line of count 0, a run of a repeated word");
    // The sign of a packet count means opposite things here. In BYTE_RUN a positive count repeats
    // one byte and a negative one copies bytes, while in DELTA_FLI 0xFE, or -2, is a run of two.
    // DELTA_FLC counts words, so its 0xFF repeats one word once.
    RawFlic flic(4, 3);
    // Line 0: a run of 4 x 5; line 1: 2 copied bytes; line 2: no packets.
    flic.Frame({{FlicByteRun, {1, 4, 5, 1, 0xFE, 6, 7, 0}}});
    // Skip 2 lines, 1 line: one packet, skip 1, a run of 2 x 3.
    flic.Frame({{FlicDeltaFli, {2, 0, 1, 0, 1, 1, 0xFE, 3}}});
    // One line, one packet: skip 0, the word 0x0B0A once.
    flic.Frame({{FlicDeltaFlc, {1, 0, 1, 0, 0, 0xFF, 0x0A, 0x0B}}});
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    ASSERT_EQ(decoded.Frames.size(), 3u);
    EXPECT_EQ(decoded.Frames[0].Indices,
              (std::vector<std::uint8_t>{5, 5, 5, 5, 6, 7, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(decoded.Frames[1].Indices,
              (std::vector<std::uint8_t>{5, 5, 5, 5, 6, 7, 0, 0, 0, 3, 3, 0}));
    // The word's low byte goes to the left pixel.
    EXPECT_EQ(decoded.Frames[2].Indices,
              (std::vector<std::uint8_t>{0x0A, 0x0B, 5, 5, 6, 7, 0, 0, 0, 3, 3, 0}));
  }
  {
    SCOPED_TRACE("a chunk that ends before the end offset is skipped, one reaching it ends");
    RawFlic flic(2, 2);
    flic.Frame({});
    flic.Other(32);
    flic.Frame({});
    // The first three chunks take the data to offset 192, so the end offset is 212. The chunk of
    // 32 bytes ended at 176 and is passed over; the one of 40 runs from 192 to 232 and ends the
    // animation.
    const std::int32_t end = static_cast<std::int32_t>(flic.bytes.size() + 20);
    const auto end_chunk_at = static_cast<std::int64_t>(flic.bytes.size());
    flic.Other(40);
    flic.Frame({});  // never reached
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, end);
    EXPECT_EQ(decoded.Frames.size(), 2u);
    EXPECT_TRUE(decoded.Problems.empty());
    EXPECT_EQ(decoded.EndChunkOffset, end_chunk_at);
  }
  {
    SCOPED_TRACE("the closing ring frame is a frame like any other; frames are never compared");
    RawFlic flic(2, 1);
    flic.Frame({{FlicByteRun, {1, 2, 1}}});
    flic.Frame({{FlicByteRun, {1, 2, 2}}});
    flic.Frame({{FlicByteRun, {1, 2, 1}}});  // the ring frame back to the first picture
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    ASSERT_EQ(decoded.Frames.size(), 3u);
    EXPECT_EQ(decoded.Frames[2], decoded.Frames[0]);
  }
  {
    SCOPED_TRACE("BLACK clears what FLI_COPY and DELTA_FLC wrote");
    RawFlic flic(320, 200);
    flic.Frame({{FlicCopy, std::vector<std::uint8_t>(kFlicMaxPixels, 7)},
                {FlicBlack, {}},
                {FlicDeltaFlc, {1, 0, 1, 0, 3, 1, 9, 8}}});
    flic.Frame({{FlicBlack, {}}});
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    EXPECT_TRUE(decoded.Problems.empty());
    ASSERT_EQ(decoded.Frames.size(), 2u);
    // Only the two bytes written after the BLACK survive in the first frame. The second frame then
    // has just those to clear.
    std::vector<std::uint8_t> expected(kFlicMaxPixels, 0);
    expected[3] = 9;
    expected[4] = 8;
    EXPECT_EQ(decoded.Frames[0].Indices, expected);
    EXPECT_EQ(decoded.Frames[1].Indices, std::vector<std::uint8_t>(kFlicMaxPixels, 0));
  }
  {
    // A BLACK clears only what was written since the last clear, so a damaged frame of a
    // megabyte of them costs no more than its writes.
    SCOPED_TRACE("a frame of 100,000 BLACK sub-chunks clears what the frame before wrote");
    RawFlic flic(320, 200);
    // The count 0x81 is -127, a run of 127 words, so it fills pixels 0 to 253 and the last of them
    // holds the word's high byte, 6.
    flic.Frame({{FlicDeltaFlc, {1, 0, 1, 0, 0, 0x81, 5, 6}}});
    flic.Frame(SubChunks(100000, {FlicBlack, {}}));
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    EXPECT_TRUE(decoded.Problems.empty());
    ASSERT_EQ(decoded.Frames.size(), 2u);
    EXPECT_EQ(decoded.Frames[0].At(253, 0), 6);
    EXPECT_EQ(decoded.Frames[1].Indices, std::vector<std::uint8_t>(kFlicMaxPixels, 0));
  }
  {
    SCOPED_TRACE("BLACK after a small frame clears the palette stored behind its pixels");
    RawFlic flic(10, 10);
    std::vector<std::uint8_t> colours = {1, 0, 0, 0};
    // One packet with skip 0 and count 0 covers all 256 entries, so every palette byte becomes
    // 0xEE.
    colours.resize(4 + 768, 0xEE);
    flic.Frame({{FlicColor256, colours}});
    flic.Frame({{FlicBlack, {}}});
    flic.Other(16);
    FlicBytesSource source(flic.bytes);
    FlicDecoder decoder;
    decoder.Init(source, 0, 0);
    std::vector<std::uint8_t> buffer(kFlicFrameBufferBytes, 0);
    ASSERT_TRUE(decoder.NextFrame(buffer));
    // The palette starts at 4 + 100 because it follows the picture's 100 pixels, not the full
    // 64,000.
    EXPECT_EQ(buffer[4 + 100], 0xEE);
    // What the second frame sees under its pixels before its own palette lands: all black.
    ASSERT_TRUE(decoder.NextFrame(buffer));
    // Counts from behind the small picture's palette to the end of the largest pixel area, 63,132
    // bytes.
    EXPECT_EQ(std::count(buffer.begin() + 4 + 100 + 768, buffer.begin() + 4 + 64000, 0),
              64000 - 100 - 768);
    EXPECT_FALSE(decoder.NextFrame(buffer));
  }
}

// Each guard that keeps a sub-chunk inside the 64,000 pixel bytes, reached on purpose: the
// sub-chunk stops there with its message, the frame is still handed back with what was written,
// and nothing outside the pixels changes.
TEST(FlicDecoderTest, WritesOutsideTheFrameBufferStopTheSubChunk) {
  std::vector<std::uint8_t> byte_run;
  for (int y = 0; y < 199; ++y) byte_run.push_back(0);
  // Three runs of 127 on a line of 320: the first two cover 254 pixels, and the third has room for
  // 66 before the guard stops it.
  byte_run.insert(byte_run.end(), {3, 127, 4, 127, 4, 127, 4});  // 381 pixels on the last line
  struct Case {
    const char* name;
    std::uint16_t type;
    std::vector<std::uint8_t> data;
    // 0 switches the check of the last pixel off, for the cases where the packet is refused as a
    // whole.
    std::size_t last_written;  // the pixel written last before the guard
    const char* message;
  };
  // Skip words are negative line counts: 0xFF39 is -199 and 0xFFFF is -1. The DELTA_FLC run skips
  // 240 pixels and repeats a word 127 times, 254 bytes where 80 are left, so it is cut at pixel
  // 63999. The DELTA_FLI packet skips 255 and copies 127 bytes where 65 are left.
  const Case cases[] = {
      // One line, after a skip of 199 lines and one of 1: the packet lands at line 200.
      {"DELTA_FLC",
       FlicDeltaFlc,
       {1, 0, 0x39, 0xFF, 0xFF, 0xFF, 1, 0, 0, 1, 9, 8},
       0,
       "DELTA_FLC chunk writes outside the frame buffer"},
      {"DELTA_FLC run",
       FlicDeltaFlc,
       {1, 0, 0x39, 0xFF, 1, 0, 0xF0, 0x81, 9, 8},
       63999,
       "DELTA_FLC chunk writes outside the frame buffer"},
      // Skip 199 lines; one line; one packet: skip 250, three bytes over the last 70 pixels.
      {"DELTA_FLI",
       FlicDeltaFli,
       {199, 0, 1, 0, 1, 255, 0x7F},
       0,
       "DELTA_FLI chunk writes outside the frame buffer"},
      {"BYTE_RUN", FlicByteRun, byte_run, 63999, "BYTE_RUN chunk writes outside the frame buffer"},
      {"FLI_COPY", FlicCopy, std::vector<std::uint8_t>(kFlicMaxPixels + 2, 4), 63999,
       "FLI_COPY chunk writes outside the frame buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> data = c.data;
    // Supplies the 127 bytes that the packet's count 0x7F announces, so that the frame buffer
    // guard is what stops it and not a lack of data.
    if (c.type == FlicDeltaFli) data.resize(data.size() + 127, 4);
    RawFlic flic(320, 200);
    flic.Frame({{c.type, data}});
    flic.Frame({});  // the animation goes on
    flic.Other(16);
    FlicBytesSource source(flic.bytes);
    FlicDecoder decoder;
    decoder.Init(source, 0, 0);
    // The filler 0x5A occurs in none of the cases' data, so a byte that still holds it was not
    // written. The 16 extra bytes show any write past the end.
    std::vector<std::uint8_t> buffer(kFlicFrameBufferBytes + 16, 0x5A);
    ASSERT_TRUE(decoder.NextFrame(buffer));
    ASSERT_EQ(decoder.Problems().size(), 1u);
    EXPECT_EQ(decoder.Problems()[0].Message, c.message);
    // The problem is reported at the sub-chunk's own header: 128 bytes of file header and 16 of
    // frame header come before it.
    EXPECT_EQ(decoder.Problems()[0].Offset, 128 + 16);
    if (c.last_written != 0) {
      EXPECT_NE(buffer[4 + c.last_written], 0x5A);
    }
    // The palette (all 0 before any colour chunk) lies behind the 64,000 pixels; the bytes past
    // the frame buffer are untouched.
    EXPECT_EQ(std::count(buffer.begin() + 4 + 64000, buffer.begin() + kFlicFrameBufferBytes, 0),
              768);
    EXPECT_EQ(std::count(buffer.begin() + kFlicFrameBufferBytes, buffer.end(), 0x5A), 16);
    // The stopped sub-chunk costs neither the next frame nor the regular end, and neither adds a
    // second message.
    EXPECT_TRUE(decoder.NextFrame(buffer));
    EXPECT_FALSE(decoder.NextFrame(buffer));
    EXPECT_EQ(decoder.Problems().size(), 1u);
  }
}

// Where the old reader's rules would never end (or would read a chunk larger than its buffer), the
// animation ends with the frames decoded so far, or the chunk is cut to the buffer.
TEST(FlicDecoderTest, FaultsEndTheAnimationWithTheFramesSoFar) {
  struct Case {
    const char* name;
    // Appends the fault behind one good frame, which is why each case expects one frame. Sizes are
    // read as signed 32-bit numbers: 0xFFFFFF00 is -256 and would move the reader back over chunks
    // it has already passed.
    std::function<void(RawFlic&)> damage;
    // 1 << 30 lies far beyond these few bytes, so no chunk can end the animation in the regular
    // way before the fault is met.
    std::int32_t end_offset;
    std::size_t frames;
    const char* message;
  };
  const Case cases[] = {
      {"a sub-chunk size below 6",
       [](RawFlic& f) {
         // The frame has room for exactly one sub-chunk header, so the size in that header is what
         // fails and not the end of the file.
         f.FrameHeader(16 + 6);
         f.SubChunkHeader(5, FlicBlack);
       },
       1 << 30, 1, "sub-chunk of 5 bytes: the frame never ends"},
      {"a sub-chunk size of 0",
       [](RawFlic& f) {
         f.FrameHeader(16 + 6);
         f.SubChunkHeader(0, FlicBlack);
       },
       1 << 30, 1, "sub-chunk of 0 bytes: the frame never ends"},
      {"a chunk size of 0 before the end offset", [](RawFlic& f) { f.Other(0); }, 1 << 30, 1,
       "chunk of 0 bytes: the animation never ends"},
      {"a frame chunk size of 0", [](RawFlic& f) { f.FrameHeader(0); }, 1 << 30, 1,
       "frame chunk of 0 bytes: the animation never ends"},
      {"a chunk that moves backwards", [](RawFlic& f) { f.Other(0xFFFFFF00); }, 1 << 30, 1,
       "chunk of -256 bytes: the animation never ends"},
      {"a frame that moves backwards", [](RawFlic& f) { f.FrameHeader(0x80000000); }, 1 << 30, 1,
       "frame chunk of -2147483648 bytes: the animation never ends"},
      {"the end of the file before the end chunk", [](RawFlic&) {}, 1 << 30, 1,
       "animation reaches the end of the file before a chunk that ends at or beyond 1073741824"},
      {"the end of the file inside a frame", [](RawFlic& f) { f.FrameHeader(16 + 100); }, 1 << 30,
       1, "the file ends inside a frame"},
      {"the end of the file inside a sub-chunk",
       [](RawFlic& f) {
         f.FrameHeader(16 + 100);
         f.SubChunkHeader(100, FlicByteRun);
         // Only 10 of the 94 data bytes the sub-chunk claims are there.
         f.bytes.resize(f.bytes.size() + 10);
       },
       1 << 30, 1, "the file ends inside a frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawFlic flic(2, 2);
    flic.Frame({{FlicByteRun, {1, 2, 3, 1, 2, 4}}});
    c.damage(flic);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, c.end_offset);
    EXPECT_EQ(decoded.Frames.size(), c.frames);
    EXPECT_EQ(Messages(decoded), std::vector<std::string>{c.message});
    // -1 says that no end chunk was found.
    EXPECT_EQ(decoded.EndChunkOffset, -1);
  }
  {
    SCOPED_TRACE("the end of the file at the end offset ends the animation as an end chunk");
    RawFlic flic(2, 2);
    flic.Frame({});
    // The end offset is the position right behind the only frame, so the animation counts as
    // complete although no chunk header can be read there.
    const auto end = static_cast<std::int32_t>(flic.bytes.size());
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, end);
    EXPECT_EQ(decoded.Frames.size(), 1u);
    EXPECT_TRUE(decoded.Problems.empty());
    EXPECT_EQ(decoded.EndChunkOffset, end);
  }
  {
    SCOPED_TRACE("a frame larger than 64,000 pixels has no frames");
    // 321 * 200 is 64,200 pixels, 200 over the limit.
    RawFlic flic(321, 200);
    flic.Frame({});
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    EXPECT_TRUE(decoded.Frames.empty());
    EXPECT_EQ(Messages(decoded),
              std::vector<std::string>{"frame of 321 x 200 exceeds 64000 pixels"});
  }
  {
    SCOPED_TRACE("a header outside the file");
    RawFlic flic(2, 2);
    // 100 bytes cannot hold the 128-byte header, and the offset -1 lies before the data. Both give
    // an empty result.
    EXPECT_TRUE(DecodeFlicAnimation(std::span(flic.bytes).first(100), 0, 0).Frames.empty());
    EXPECT_TRUE(DecodeFlicAnimation(flic.bytes, -1, 0).Frames.empty());
  }
  {
    SCOPED_TRACE("a sub-chunk larger than the chunk buffer is decoded up to it and skipped");
    RawFlic flic(320, 200);
    // A FLI_COPY of 70,000 bytes: the first 64,000 (of the 65,520 read) reach the pixels.
    std::vector<std::uint8_t> copy(70000, 0);
    // A period of 251 lines up with neither the 320-pixel rows nor powers of two, so data that
    // lands in the wrong place shows. The last pixel expects 63999 % 251 = 245.
    for (std::size_t i = 0; i < copy.size(); ++i) copy[i] = static_cast<std::uint8_t>(i % 251);
    // The second sub-chunk can be found only if the reader moves on by the stated 70,006 bytes and
    // not by the part it read. It overwrites pixels 0 and 1, so pixel 5 still shows the copy.
    flic.Frame({{FlicCopy, copy}, {FlicDeltaFlc, {1, 0, 1, 0, 0, 1, 9, 8}}});
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    ASSERT_EQ(decoded.Frames.size(), 1u);
    EXPECT_EQ(decoded.Frames[0].At(0, 0), 9);  // the sub-chunk after it was decoded
    EXPECT_EQ(decoded.Frames[0].At(5, 0), 5);
    EXPECT_EQ(decoded.Frames[0].At(319, 199), 63999 % 251);
    EXPECT_EQ(Messages(decoded),
              (std::vector<std::string>{"sub-chunk of 70006 bytes is larger than the 65520-byte "
                                        "chunk buffer; the rest is skipped",
                                        "FLI_COPY chunk writes outside the frame buffer"}));
  }
}

// The reader's way: from the data file by name, through the file layer.
TEST(FlicDecoderTest, DecodesFromTheDataFileFrameByFrame) {
  test_support::TempDir dir;
  const auto frames = test_support::MovingSquareFrames(4, 200, 160, 3);
  // The animation starts behind 1001 bytes of filler, so offsets taken from the start of the file
  // instead of from the animation would fail.
  const std::int64_t at = 1001;
  std::vector<std::uint8_t> file(at, 0x77);
  // The encoder gets the same start and end offsets as Init below; the two have to agree for the
  // animation to end where the decoder expects it.
  const auto flc = EncodeFlc(frames, 50, at, 30000);
  file.insert(file.end(), flc.begin(), flc.end());
  dir.Write("zemrak6.dat", file);
  FlicDecoder decoder;
  decoder.Init("zemrak6.dat", static_cast<std::int32_t>(at), 30000);
  EXPECT_EQ(decoder.Width, 320);
  EXPECT_EQ(decoder.Height, 200);
  // One buffer serves all calls and is not cleared in between, because a delta frame changes only
  // part of the picture before it.
  std::vector<std::uint8_t> buffer(kFlicFrameBufferBytes, 0);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(decoder.NextFrame(buffer));
    const auto picture = IndexedPicture::Parse(buffer);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->Width(), 320);
    // Compares a sample of the 200 x 160 source area, every seventh row and every third column;
    // the decoded picture is larger, 320 x 200.
    for (int y = 0; y < 160; y += 7) {
      for (int x = 0; x < 200; x += 3) ASSERT_EQ(picture->Index(x, y), frames[f].At(x, y));
    }
    EXPECT_TRUE(
        std::equal(frames[f].Palette.begin(), frames[f].Palette.end(), picture->Palette().begin()));
  }
  EXPECT_FALSE(decoder.NextFrame(buffer));
  EXPECT_TRUE(decoder.Problems().empty());
  decoder.Done();
}

}  // namespace
}  // namespace zemrak
