// The FLIC animation records as the data file holds them (the animations are stored uncompressed):
// the 128-byte file header, the 16-byte frame chunk header and the 6-byte sub-chunk header, each
// with its field offsets named once for the parser and the writer, and the decoder's fixed sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zemrak {

inline constexpr std::uint16_t kFliMagic = 0xAF11;
inline constexpr std::uint16_t kFlcMagic = 0xAF12;
inline constexpr std::uint16_t kFlicFrameType = 0xF1FA;
// The chunk the issue tools put after the last frame: not a frame, so the reader's decoder stops
// at it when it ends at or beyond the end offset the animated item passes.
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
// The one buffer a sub-chunk's data is read into.
inline constexpr std::size_t kFlicChunkBufferBytes = 65520;
// A decoded frame in the IndexedPicture layout: word width, word height, 64,000 pixel bytes, and
// room for the 768-byte palette behind the last pixel of the largest frame.
inline constexpr std::size_t kFlicFrameBufferBytes = 4 + kFlicMaxPixels + 768;

struct FlicHeader {
  static constexpr std::size_t kBytes = 128;
  // Offsets of the fields within the header.
  static constexpr std::size_t kSizeAt = 0;  // longint
  static constexpr std::size_t kMagicAt = 4;
  static constexpr std::size_t kFramesAt = 6;
  static constexpr std::size_t kWidthAt = 8;  // the only fields the reader uses
  static constexpr std::size_t kHeightAt = 10;
  static constexpr std::size_t kDepthAt = 12;
  static constexpr std::size_t kFlagsAt = 14;
  static constexpr std::size_t kSpeedAt = 16;    // longint
  static constexpr std::size_t kOFrame1At = 80;  // longint
  static constexpr std::size_t kOFrame2At = 84;  // longint

  std::uint32_t Size = 0;  // of the whole animation
  std::uint16_t Magic = kFlcMagic;
  std::uint16_t Frames = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint16_t Depth = 8;
  std::uint16_t Flags = 3;
  std::uint32_t Speed = 0;  // milliseconds per frame for FLC
  std::uint32_t OFrame1 = 0;
  std::uint32_t OFrame2 = 0;

  static FlicHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};
static_assert(FlicHeader::kOFrame2At + 4 <= FlicHeader::kBytes);
static_assert(FlicHeader::kSpeedAt + 4 <= FlicHeader::kOFrame1At);

// A frame chunk, or another top-level chunk with the same leading size and type.
struct FlicChunkHeader {
  static constexpr std::size_t kBytes = 16;
  static constexpr std::size_t kSizeAt = 0;  // longint, including the header
  static constexpr std::size_t kTypeAt = 4;
  static constexpr std::size_t kSubChunksAt = 6;
  static constexpr std::size_t kReservedAt = 8;  // 8 bytes
  static constexpr std::size_t kReservedBytes = 8;

  std::uint32_t Size = 0;
  std::uint16_t Type = 0;
  std::uint16_t SubChunks = 0;

  static FlicChunkHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};
static_assert(FlicChunkHeader::kReservedAt + FlicChunkHeader::kReservedBytes ==
              FlicChunkHeader::kBytes);

struct FlicSubChunkHeader {
  static constexpr std::size_t kBytes = 6;
  static constexpr std::size_t kSizeAt = 0;  // longint, including the header
  static constexpr std::size_t kTypeAt = 4;

  std::uint32_t Size = 0;
  std::uint16_t Type = 0;

  static FlicSubChunkHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};
static_assert(FlicSubChunkHeader::kTypeAt + 2 == FlicSubChunkHeader::kBytes);

}  // namespace zemrak
