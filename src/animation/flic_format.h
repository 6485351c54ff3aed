// The FLIC animation format as the data file holds it: the file header, frame chunks and their
// sub-chunks; decoding with the reader's rules (which chunk types count, where an animation ends)
// and our FLC encoder, which writes the animations of the issue tools.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/indexed_picture_record.h"

namespace zemrak {

inline constexpr std::uint16_t kFliMagic = 0xAF11;
inline constexpr std::uint16_t kFlcMagic = 0xAF12;
inline constexpr std::uint16_t kFlicFrameType = 0xF1FA;
// The chunk our encoder puts after the last frame: not a frame, so the reader's decoder stops at
// it when it ends at or beyond the end offset its animated item passes.
inline constexpr std::uint16_t kFlicEndChunkType = 0x00DE;

// Sub-chunk types of the decoded subset.
enum FlicChunkType : std::uint16_t {
  FlicColor256 = 4,
  FlicDeltaFlc = 7,
  FlicColor64 = 11,
  FlicDeltaFli = 12,
  FlicBlack = 13,
  FlicByteRun = 15,
  FlicCopy = 16,
};

// The decoder always touches 64,000 pixel bytes (BLACK, FLI_COPY), so no frame may be larger.
inline constexpr std::size_t kFlicMaxPixels = 64000;
inline constexpr std::size_t kFlicChunkBufferBytes = 65520;
// The canvas our encoder writes: the classic 320 x 200, content at the top left.
inline constexpr std::uint16_t kFlcCanvasWidth = 320;
inline constexpr std::uint16_t kFlcCanvasHeight = 200;

struct FlicHeader {
  static constexpr std::size_t kBytes = 128;

  std::uint32_t Size = 0;  // of the whole animation
  std::uint16_t Magic = kFlcMagic;
  std::uint16_t Frames = 0;
  std::uint16_t Width = 0;   // the only fields the reader uses: offset 8
  std::uint16_t Height = 0;  // and offset 10
  std::uint16_t Depth = 8;
  std::uint16_t Flags = 3;
  std::uint32_t Speed = 0;  // milliseconds per frame for FLC
  std::uint32_t OFrame1 = 0;
  std::uint32_t OFrame2 = 0;

  static FlicHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};

// A frame chunk (16 bytes) or another top-level chunk with the same leading size and type.
struct FlicChunkHeader {
  static constexpr std::size_t kBytes = 16;

  std::uint32_t Size = 0;  // including the header
  std::uint16_t Type = 0;
  std::uint16_t SubChunks = 0;

  static FlicChunkHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};

struct FlicSubChunkHeader {
  static constexpr std::size_t kBytes = 6;

  std::uint32_t Size = 0;  // including the header
  std::uint16_t Type = 0;

  static FlicSubChunkHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
};

// Frames of an animation decoded as the reader decodes it from the data file: chunk by chunk from
// `offset`, until a chunk that is not a frame ends at or beyond `end_offset`. Never reads outside
// `file`; where the reader would run into a fault (a chunk that never ends, a write outside the
// frame buffer), decoding stops and the problem is recorded with its file offset.
struct FlicDecodeResult {
  FlicHeader Header;
  std::vector<IndexedPictureRecord> Frames;  // Header.Width x Header.Height each
  std::vector<std::pair<std::int64_t, std::string>> Problems;
  std::int64_t EndChunkOffset = -1;  // where the chunk that ended the animation lies
};
FlicDecodeResult DecodeFlicAnimation(std::span<const std::uint8_t> file, std::int64_t offset,
                                     std::int32_t end_offset, std::size_t max_frames = 1000);

// Encodes frames (each at most 320 x 200, all of one size) as an FLC on the 320 x 200 canvas:
// the first frame as BYTE_RUN, the others as DELTA_FLC against their predecessor, COLOR_256
// wherever the palette changes, no ring frame. Behind the frames comes an end chunk sized so that
// it ends at or beyond `end_offset`, the animation being stored at `file_offset` of the data file.
std::vector<std::uint8_t> EncodeFlc(const std::vector<IndexedPictureRecord>& frames,
                                    std::uint32_t speed_ms, std::int64_t file_offset,
                                    std::int32_t end_offset);

}  // namespace zemrak
