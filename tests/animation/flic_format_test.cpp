/*
 * Checks that encoded animations decode back to the pictures they were made from, and that
 * decoding copes with odd or damaged input. Source frames go through the encoder, and the result
 * is compared with the same frames laid on a 320 x 200 canvas. Encoder and decoder must be given
 * the same file offset and end offset, because the encoder sizes its end chunk to reach that
 * point. Further tests feed hand-built chunks and corrupted bytes to the decoder, and let ffmpeg
 * decode the encoder's output as an independent check.
 */
#include "animation/flic_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "format/byte_reader.h"
#include "issue_build/issue_fixture.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using test_support::MovingSquareFrames;

// The source frame as the canvas holds it: at the top left of 320 x 200, the rest index 0.
IndexedPictureRecord OnCanvas(const IndexedPictureRecord& frame) {
  // The frame must be no larger than the canvas in either direction, since the copy below does not
  // clip.
  IndexedPictureRecord canvas;
  canvas.Width = kFlcCanvasWidth;
  canvas.Height = kFlcCanvasHeight;
  canvas.Indices.assign(std::size_t{kFlcCanvasWidth} * kFlcCanvasHeight, 0);
  for (std::size_t y = 0; y < frame.Height; ++y) {
    std::copy_n(frame.Indices.begin() + static_cast<std::ptrdiff_t>(y * frame.Width), frame.Width,
                canvas.Indices.begin() + static_cast<std::ptrdiff_t>(y * kFlcCanvasWidth));
  }
  canvas.Palette = frame.Palette;
  return canvas;
}

TEST(FlicFormatTest, EncodedFramesDecodeWithTheReadersRules) {
  struct Case {
    const char* name;
    std::vector<IndexedPictureRecord> frames;
  };
  std::vector<Case> cases;
  cases.push_back({"moving square 200 x 160", MovingSquareFrames(16, 200, 160, 1)});
  cases.push_back({"full canvas", MovingSquareFrames(5, 320, 200, 2)});
  // With 201 x 161 pixels the picture's right edge falls inside a two-pixel word, the unit of
  // DELTA_FLC. The list grows to five frames, one equal to its predecessor and a last one back at
  // the first picture.
  auto repeated = MovingSquareFrames(3, 201, 161, 3);
  repeated.push_back(repeated.back());  // an unchanged frame
  repeated.push_back(repeated.front());
  cases.push_back({"odd size, repeated frames", repeated});
  auto noise = MovingSquareFrames(2, 320, 200, 4);
  // The product is shifted and its low byte kept, so neighbours differ widely: the first three
  // pixels become 0, 221 and 187, which leaves little for runs to shorten.
  for (std::size_t i = 0; i < noise[1].Indices.size(); ++i)
    noise[1].Indices[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  cases.push_back({"every pixel changes", noise});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // kFlicMaxPixels serves only as an end offset here, and the decoder is given the same value.
    const auto flc = EncodeFlc(c.frames, 50, 0, kFlicMaxPixels);
    const FlicDecodeResult decoded = DecodeFlicAnimation(flc, 0, kFlicMaxPixels);
    EXPECT_TRUE(decoded.Problems.empty());
    // Repeated frames count too: the encoder may neither merge them nor add a closing frame of its
    // own.
    ASSERT_EQ(decoded.Frames.size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(decoded.Frames[i] == OnCanvas(c.frames[i]));
    }
    const FlicHeader header = FlicHeader::Parse(std::span(flc).first<FlicHeader::kBytes>());
    EXPECT_EQ(header.Magic, kFlcMagic);
    // The stored size covers the whole animation, header and end chunk included.
    EXPECT_EQ(header.Size, flc.size());
    EXPECT_EQ(header.Frames, c.frames.size());
    EXPECT_EQ(header.Width, 320);
    EXPECT_EQ(header.Height, 200);
  }
}

TEST(FlicFormatTest, EndChunkReachesTheEndOffsetWherEverTheAnimationLies) {
  const auto frames = MovingSquareFrames(3, 200, 160, 5);
  // The offsets put the animation well before the end offset, just before it, exactly on it and
  // far behind it. At 29,990 the 128-byte header alone already passes 30,000.
  for (std::int64_t file_offset : {std::int64_t{0}, std::int64_t{1000}, std::int64_t{29990},
                                   std::int64_t{30000}, std::int64_t{200000}}) {
    SCOPED_TRACE(file_offset);
    const auto flc = EncodeFlc(frames, 50, file_offset, 30000);
    // Lay the animation into a file at its offset and decode it from there.
    std::vector<std::uint8_t> file(static_cast<std::size_t>(file_offset), 0xAA);
    file.insert(file.end(), flc.begin(), flc.end());
    const FlicDecodeResult decoded = DecodeFlicAnimation(file, file_offset, 30000);
    EXPECT_TRUE(decoded.Problems.empty());
    EXPECT_EQ(decoded.Frames.size(), 3u);
    // Must stop the test on -1, because the offset is used below to cut the chunk out of the file.
    ASSERT_GE(decoded.EndChunkOffset, 0);
    const auto end_chunk = FlicChunkHeader::Parse(
        std::span(file).subspan(static_cast<std::size_t>(decoded.EndChunkOffset)).first<16>());
    EXPECT_EQ(end_chunk.Type, kFlicEndChunkType);
    EXPECT_GE(decoded.EndChunkOffset + end_chunk.Size, 30000);
    // The end chunk is also the last thing in the file; nothing follows its padding.
    EXPECT_EQ(decoded.EndChunkOffset + end_chunk.Size, static_cast<std::int64_t>(file.size()));
    if (file_offset >= 30000) {
      // An animation that starts at or behind the end offset needs no padding, so the end chunk is
      // a bare 16-byte header.
      EXPECT_EQ(end_chunk.Size, 16u);
    }
  }
}

// Builds an animation from raw chunks for the decoder's edge cases.
struct RawFlic {
  // The unnamed namespace keeps this type apart from types of the same name in other test sources.
  std::vector<std::uint8_t> bytes;
  RawFlic(std::uint16_t width, std::uint16_t height) {
    FlicHeader header;
    header.Width = width;
    header.Height = height;
    header.AppendTo(bytes);
  }
  void Frame(const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& subs) {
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
  void Other(std::uint32_t size) {
    FlicChunkHeader{size, 0x1234, 0}.AppendTo(bytes);
    // Size must be at least 16. A smaller value would shrink the buffer and cut into the header
    // just appended.
    bytes.resize(bytes.size() + size - 16, 0);
  }
};

TEST(FlicFormatTest, DecoderEdgeCases) {
  {
    SCOPED_TRACE("two colour packets set entries 0, 1 and 5; a frame of 16 bytes repeats");
    RawFlic flic(4, 2);
    flic.Frame({{FlicColor256, {2, 0, 0, 2, 1, 2, 3, 4, 5, 6, 3, 1, 7, 8, 9}}});
    flic.Frame({});
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    ASSERT_EQ(decoded.Frames.size(), 2u);
    // The palette is read from the second frame, which has no colour chunk, so this also shows
    // that colours carry over from frame to frame.
    const auto& palette = decoded.Frames[1].Palette;
    EXPECT_EQ(palette[0], 1);
    EXPECT_EQ(palette[5], 6);
    EXPECT_EQ(palette[15], 7);
    EXPECT_EQ(palette[6], 0);
  }
  {
    SCOPED_TRACE("a DELTA_FLC line starting with FFFEh skips two lines");
    RawFlic flic(4, 4);
    flic.Frame({{FlicDeltaFlc, {1, 0, 0xFE, 0xFF, 1, 0, 0, 1, 9, 8}}});
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    ASSERT_EQ(decoded.Frames.size(), 1u);
    EXPECT_EQ(decoded.Frames[0].At(0, 2), 9);
    EXPECT_EQ(decoded.Frames[0].At(1, 2), 8);
    EXPECT_EQ(decoded.Frames[0].At(0, 0), 0);
  }
  {
    SCOPED_TRACE("a chunk that ends before the end offset is skipped, one reaching it ends");
    RawFlic flic(2, 2);
    flic.Frame({});
    flic.Other(32);
    flic.Frame({});
    // The end lies 20 bytes behind the second frame, at 212. The 32-byte chunk stops short of it
    // at 176, while the 40-byte one covers it.
    const std::int32_t end = static_cast<std::int32_t>(flic.bytes.size() + 20);
    flic.Other(40);
    flic.Frame({});  // never reached
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, end);
    EXPECT_EQ(decoded.Frames.size(), 2u);
    EXPECT_TRUE(decoded.Problems.empty());
  }
  {
    SCOPED_TRACE("an animation that never meets its end is a problem, not a hang");
    RawFlic flic(2, 2);
    flic.Frame({});
    // The data stops after 144 bytes, long before 1,000,000, so decoding runs out of file and
    // keeps the frame it has.
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 1000000);
    EXPECT_EQ(decoded.Frames.size(), 1u);
    EXPECT_FALSE(decoded.Problems.empty());
  }
  {
    SCOPED_TRACE("writes outside the frame buffer stop the frame");
    RawFlic flic(320, 200);
    flic.Frame(
        {{FlicDeltaFlc, {1, 0, 0x80, 0xFF, 1, 0, 0xFF, 0xFF}}});  // skips 128 lines... then far
    // F0h skips 240 lines of a picture that has 200, so the packet aims past pixel 76,800 while
    // the last one is 63,999.
    flic.Frame({{FlicDeltaFli, {0xF0, 0, 1, 0, 1, 255, 0x7F}}});
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    EXPECT_FALSE(decoded.Problems.empty());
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
    std::vector<std::uint8_t> expected(kFlicMaxPixels, 0);
    expected[3] = 9;
    expected[4] = 8;
    EXPECT_EQ(decoded.Frames[0].Indices, expected);
    EXPECT_EQ(decoded.Frames[1].Indices, std::vector<std::uint8_t>(kFlicMaxPixels, 0));
  }
  {
    // Each six-byte BLACK used to clear all 64,000 bytes, so a damaged frame of a megabyte of
    // them took seconds; clearing now costs what the writes since the last clear cost.
    SCOPED_TRACE("a frame of 100,000 BLACK sub-chunks clears what the frame before wrote");
    RawFlic flic(320, 200);
    flic.Frame({{FlicDeltaFlc, {1, 0, 1, 0, 0, 0x81, 5, 6}}});
    flic.Frame(
        std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>(100000, {FlicBlack, {}}));
    flic.Other(16);
    const auto decoded = DecodeFlicAnimation(flic.bytes, 0, 0);
    EXPECT_TRUE(decoded.Problems.empty());
    ASSERT_EQ(decoded.Frames.size(), 2u);
    // The run covers 127 words, 254 pixels; x = 253 is its last pixel and holds the second byte of
    // the word.
    EXPECT_EQ(decoded.Frames[0].At(253, 0), 6);
    EXPECT_EQ(decoded.Frames[1].Indices, std::vector<std::uint8_t>(kFlicMaxPixels, 0));
  }
}

TEST(FlicFormatTest, DamagedAnimationsNeverReadOutside) {
  const auto flc = EncodeFlc(MovingSquareFrames(6, 200, 160, 6), 50, 0, 0);
  // The step grows with the position: 0 to 7 one by one, then 9, 11, 13, 15, 18 and so on. This
  // tests the header densely and the rest with few rounds.
  for (std::size_t cut = 0; cut < flc.size(); cut += 1 + cut / 7) {
    SCOPED_TRACE(cut);
    const std::vector<std::uint8_t> part(flc.begin(),
                                         flc.begin() + static_cast<std::ptrdiff_t>(cut));
    // No cut can reach an end offset of 1 << 30, so each one, even the empty file, has to report a
    // problem.
    const auto decoded = DecodeFlicAnimation(part, 0, 1 << 30);
    EXPECT_FALSE(decoded.Problems.empty());
  }
  std::vector<std::uint8_t> damaged = flc;
  std::uint32_t seed = 7;
  for (int round = 0; round < 300; ++round) {
    // The fixed seed and the defined wrap-around of unsigned arithmetic give the same damage on
    // each run.
    seed = seed * 1103515245 + 12345;
    // The position is always behind the file header, so the picture size stays valid and decoding
    // gets as far as the chunks. Damage piles up over the 300 rounds.
    damaged[FlicHeader::kBytes + (seed >> 8) % (damaged.size() - FlicHeader::kBytes)] ^=
        static_cast<std::uint8_t>(seed >> 3);
    // The result is ignored, as damaged bytes may decode to anything; a round passes when the call
    // returns.
    DecodeFlicAnimation(damaged, 0, static_cast<std::int32_t>(damaged.size()));
  }
}

// ffmpeg's FLIC decoder, written by others, decodes our animations to the same pictures.
TEST(FlicFormatTest, FfmpegDecodesOurAnimations) {
  test_support::TempDir dir;
  const auto frames = MovingSquareFrames(12, 200, 160, 7);
  const auto flc = EncodeFlc(frames, 50, 0, 0);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // ffmpeg starts. It is written to the working directory, which has to be the one ffmpeg runs in.
  std::ofstream("anim.flc", std::ios::binary)
      .write(reinterpret_cast<const char*>(flc.data()), static_cast<std::streamsize>(flc.size()));
  // Passthrough makes ffmpeg write each decoded frame once, without repeating or dropping any to
  // keep a frame rate. The path is fixed, so ffmpeg must be installed there.
  const auto result =
      test_support::RunProcess("/usr/bin/ffmpeg",
                               {"-v", "error", "-i", "anim.flc", "-fps_mode", "passthrough", "-f",
                                "rawvideo", "-pix_fmt", "rgb24", "frames.rgb"},
                               dir.Path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Only errors are logged, so empty output means that ffmpeg had no complaint about the file.
  EXPECT_EQ(result.err, "");
  const auto rgb = test_support::ReadFileBytes(dir.Path() / "frames.rgb");
  constexpr std::size_t kFrameBytes = 320 * 200 * 3;
  // Twelve frames of 192,000 bytes make 2,304,000. The loop below indexes by this size, so a
  // difference has to stop the test.
  ASSERT_EQ(rgb.size(), kFrameBytes * frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    const IndexedPictureRecord canvas = OnCanvas(frames[f]);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < canvas.Indices.size(); ++i) {
      for (int c = 0; c < 3; ++c) {
        // Each comparison adds 0 or 1, which gives one count per frame instead of a message per
        // byte. A pixel of index 5 is compared with palette bytes 15 to 17.
        mismatches += rgb[f * kFrameBytes + 3 * i + c] != canvas.Palette[3 * canvas.Indices[i] + c];
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace
}  // namespace zemrak
