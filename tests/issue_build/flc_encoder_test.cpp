/*
 * Encodes generated palette pictures as an FLC animation and checks the bytes by decoding them
 * again. MovingSquareFrames supplies the input, EncodeFlc makes the animation, and OnCanvas turns
 * a source frame into the canvas-sized picture a decoder has to give back. Three tests read the
 * bytes with DecodeFlicAnimation: over several canvas sizes, at several file offsets, and after
 * cutting or corrupting them. The last hands the animation to ffmpeg and compares its RGB output
 * with the source palettes.
 */
#include "issue_build/flc_encoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "format/byte_reader.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_fixture.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using test_support::MovingSquareFrames;

// The source frame as the canvas holds it: at the top left, the rest index 0.
IndexedPictureRecord OnCanvas(const IndexedPictureRecord& frame, std::uint16_t width,
                              std::uint16_t height) {
  IndexedPictureRecord canvas;
  canvas.Width = width;
  canvas.Height = height;
  canvas.Indices.assign(std::size_t{width} * height, 0);
  // Copies row by row because the strides differ: with a 200-wide frame on a 320-wide canvas, row
  // 1 is read from index 200 and written at index 320. The frame must fit the canvas in both
  // directions, as nothing here clips it.
  for (std::size_t y = 0; y < frame.Height; ++y) {
    std::copy_n(frame.Indices.begin() + static_cast<std::ptrdiff_t>(y * frame.Width), frame.Width,
                canvas.Indices.begin() + static_cast<std::ptrdiff_t>(y * width));
  }
  canvas.Palette = frame.Palette;
  return canvas;
}

TEST(FlcEncoderTest, EncodedFramesDecodeWithTheReadersRules) {
  struct Case {
    const char* name;
    std::vector<IndexedPictureRecord> frames;
    std::uint16_t width = kFlcCanvasWidth, height = kFlcCanvasHeight;  // the canvas
  };
  std::vector<Case> cases;
  cases.push_back({"moving square 200 x 160", MovingSquareFrames(16, 200, 160, 1)});
  cases.push_back({"full canvas", MovingSquareFrames(5, 320, 200, 2)});
  auto repeated = MovingSquareFrames(3, 201, 161, 3);
  repeated.push_back(repeated.back());  // an unchanged frame
  repeated.push_back(repeated.front());
  cases.push_back({"odd size, repeated frames", repeated});
  auto noise = MovingSquareFrames(2, 320, 200, 4);
  // Multiplication comes before the shift and the cast keeps the low byte: i = 1 gives 7919 >> 3 =
  // 989, stored as 221, and i = 2 gives 187. Neighbouring pixels differ, which leaves no runs of
  // one value.
  for (std::size_t i = 0; i < noise[1].Indices.size(); ++i)
    noise[1].Indices[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  cases.push_back({"every pixel changes", noise});
  cases.push_back({"a canvas of the frames' size", MovingSquareFrames(16, 200, 160, 5), 200, 160});
  cases.push_back({"a canvas of odd width, repeated frames", repeated, 201, 161});
  // 250 x 256 is as many pixels as 320 x 200, but the frames have 200 rows, so the lowest 56 rows
  // of the expected picture are index 0.
  cases.push_back({"a canvas of 64000 pixels", MovingSquareFrames(4, 250, 200, 6), 250, 256});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto flc = EncodeFlc(c.frames, 50, 0, kFlicMaxPixels, c.width, c.height);
    const FlicDecodeResult decoded = DecodeFlicAnimation(flc, 0, kFlicMaxPixels);
    EXPECT_TRUE(decoded.Problems.empty());
    ASSERT_EQ(decoded.Frames.size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(decoded.Frames[i] == OnCanvas(c.frames[i], c.width, c.height));
    }
    const FlicHeader header = FlicHeader::Parse(std::span(flc).first<FlicHeader::kBytes>());
    EXPECT_EQ(header.Magic, kFlcMagic);
    EXPECT_EQ(header.Size, flc.size());
    EXPECT_EQ(header.Frames, c.frames.size());
    EXPECT_EQ(header.Width, c.width);
    EXPECT_EQ(header.Height, c.height);
  }
}

TEST(FlcEncoderTest, EndChunkReachesTheEndOffsetWhereverTheAnimationLies) {
  const auto frames = MovingSquareFrames(3, 200, 160, 5);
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
    // A negative offset would become a huge position in the cast below, so the test stops here if
    // no end chunk was found.
    ASSERT_GE(decoded.EndChunkOffset, 0);
    const auto end_chunk = FlicChunkHeader::Parse(
        std::span(file).subspan(static_cast<std::size_t>(decoded.EndChunkOffset)).first<16>());
    EXPECT_EQ(end_chunk.Type, kFlicEndChunkType);
    EXPECT_GE(decoded.EndChunkOffset + end_chunk.Size, 30000);
    EXPECT_EQ(decoded.EndChunkOffset + end_chunk.Size, static_cast<std::int64_t>(file.size()));
    // An animation that starts at or past the end offset has no gap left to span, so its end chunk
    // is the bare 16-byte header.
    if (file_offset >= 30000) {
      EXPECT_EQ(end_chunk.Size, 16u);
    }
  }
}

TEST(FlcEncoderTest, DamagedAnimationsNeverReadOutside) {
  const auto flc = EncodeFlc(MovingSquareFrames(6, 200, 160, 6), 50, 0, 0);
  // The step grows with the position: cuts fall at 0, 1, 2 and so on to 7, then at 9, 11, 13, 15,
  // 18. Early bytes are tried one by one, later ones ever more thinly, which keeps the number of
  // decodes small.
  for (std::size_t cut = 0; cut < flc.size(); cut += 1 + cut / 7) {
    SCOPED_TRACE(cut);
    const std::vector<std::uint8_t> part(flc.begin(),
                                         flc.begin() + static_cast<std::ptrdiff_t>(cut));
    const auto decoded = DecodeFlicAnimation(part, 0, 1 << 30);
    EXPECT_FALSE(decoded.Problems.empty());
  }
  std::vector<std::uint8_t> damaged = flc;
  std::uint32_t seed = 7;
  // Damage adds up from round to round, as the buffer is not restored. The fixed seed and wrapping
  // 32-bit arithmetic repeat the same damage on every run.
  for (int round = 0; round < 300; ++round) {
    seed = seed * 1103515245 + 12345;
    damaged[FlicHeader::kBytes + (seed >> 8) % (damaged.size() - FlicHeader::kBytes)] ^=
        static_cast<std::uint8_t>(seed >> 3);
    const auto decoded = DecodeFlicAnimation(damaged, 0, static_cast<std::int32_t>(damaged.size()));
    for (const auto& frame : decoded.Frames) {
      ASSERT_EQ(frame.Indices.size(), std::size_t{frame.Width} * frame.Height);
    }
    EXPECT_LE(decoded.Frames.size(), damaged.size());
  }
}

// ffmpeg's FLIC decoder, written by others, decodes our animations to the same pictures.
TEST(FlcEncoderTest, FfmpegDecodesOurAnimations) {
  test_support::TempDir dir;
  const auto frames = MovingSquareFrames(12, 200, 160, 7);
  const auto flc = EncodeFlc(frames, 50, 0, 0);
  std::ofstream("anim.flc", std::ios::binary)
      .write(reinterpret_cast<const char*>(flc.data()), static_cast<std::streamsize>(flc.size()));
  // Passthrough keeps ffmpeg from repeating or dropping frames to fit a frame rate, so the raw
  // output holds one picture per encoded frame.
  const auto result =
      test_support::RunProcess("/usr/bin/ffmpeg",
                               {"-v", "error", "-i", "anim.flc", "-fps_mode", "passthrough", "-f",
                                "rawvideo", "-pix_fmt", "rgb24", "frames.rgb"},
                               dir.Path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto rgb = test_support::ReadFileBytes(dir.Path() / "frames.rgb");
  constexpr std::size_t kFrameBytes = 320 * 200 * 3;
  ASSERT_EQ(rgb.size(), kFrameBytes * frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    const IndexedPictureRecord canvas = OnCanvas(frames[f], kFlcCanvasWidth, kFlcCanvasHeight);
    // Counting the differences gives one failure for a bad frame instead of up to 192000.
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < canvas.Indices.size(); ++i) {
      for (int c = 0; c < 3; ++c) {
        mismatches += rgb[f * kFrameBytes + 3 * i + c] != canvas.Palette[3 * canvas.Indices[i] + c];
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace
}  // namespace zemrak
