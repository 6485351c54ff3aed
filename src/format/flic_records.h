// The FLIC animation records as the data file holds them (the animations are stored uncompressed):
// the 128-byte file header, the 16-byte frame chunk header and the 6-byte sub-chunk header, each
// with its layout written down once for the parser and the writer, and the decoder's fixed sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/record_field.h"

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
  struct Layout {
    static constexpr Field<std::int32_t> Size{0};  // of the whole animation
    static constexpr Field<std::uint16_t> Magic{4};
    static constexpr Field<std::uint16_t> Frames{6};
    static constexpr Field<std::uint16_t> Width{8};  // the only fields the reader uses
    static constexpr Field<std::uint16_t> Height{10};
    static constexpr Field<std::uint16_t> Depth{12};
    static constexpr Field<std::uint16_t> Flags{14};
    static constexpr Field<std::int32_t> Speed{16};  // milliseconds per frame for FLC
    static constexpr BytesField Reserved1{20, 60};
    static constexpr Field<std::int32_t> OFrame1{80};
    static constexpr Field<std::int32_t> OFrame2{84};
    static constexpr BytesField Reserved2{88, 40};
  };

  std::uint32_t Size = 0;
  std::uint16_t Magic = kFlcMagic;
  std::uint16_t Frames = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint16_t Depth = 8;
  std::uint16_t Flags = 3;
  std::uint32_t Speed = 0;
  std::uint32_t OFrame1 = 0;
  std::uint32_t OFrame2 = 0;

  static FlicHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};
static_assert(FieldsFill(FlicHeader::kBytes, FlicHeader::Layout::Size, FlicHeader::Layout::Magic,
                         FlicHeader::Layout::Frames, FlicHeader::Layout::Width,
                         FlicHeader::Layout::Height, FlicHeader::Layout::Depth,
                         FlicHeader::Layout::Flags, FlicHeader::Layout::Speed,
                         FlicHeader::Layout::Reserved1, FlicHeader::Layout::OFrame1,
                         FlicHeader::Layout::OFrame2, FlicHeader::Layout::Reserved2));

// A frame chunk, or another top-level chunk with the same leading size and type.
struct FlicChunkHeader {
  static constexpr std::size_t kBytes = 16;
  struct Layout {
    static constexpr Field<std::int32_t> Size{0};  // including the header; signed
    static constexpr Field<std::uint16_t> Type{4};
    static constexpr Field<std::uint16_t> SubChunks{6};
    static constexpr BytesField Reserved{8, 8};
  };

  std::uint32_t Size = 0;
  std::uint16_t Type = 0;
  std::uint16_t SubChunks = 0;

  static FlicChunkHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};
static_assert(FieldsFill(FlicChunkHeader::kBytes, FlicChunkHeader::Layout::Size,
                         FlicChunkHeader::Layout::Type, FlicChunkHeader::Layout::SubChunks,
                         FlicChunkHeader::Layout::Reserved));

struct FlicSubChunkHeader {
  static constexpr std::size_t kBytes = 6;
  struct Layout {
    static constexpr Field<std::int32_t> Size{0};  // including the header; signed
    static constexpr Field<std::uint16_t> Type{4};
  };

  std::uint32_t Size = 0;
  std::uint16_t Type = 0;

  static FlicSubChunkHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  void AppendTo(std::vector<std::uint8_t>& out) const;
};
static_assert(FieldsFill(FlicSubChunkHeader::kBytes, FlicSubChunkHeader::Layout::Size,
                         FlicSubChunkHeader::Layout::Type));

}  // namespace zemrak
