#include "format/flic_records.h"

#include "format/byte_reader.h"

namespace zemrak {
namespace {

// A zeroed record of `bytes` appended to `out`, to be filled in place.
std::span<std::uint8_t> AppendZeroed(std::vector<std::uint8_t>& out, std::size_t bytes) {
  const std::size_t start = out.size();
  out.resize(start + bytes, 0);
  return std::span(out).subspan(start, bytes);
}

}  // namespace

FlicHeader FlicHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  FlicHeader header;
  header.Size = static_cast<std::uint32_t>(in.I32(kSizeAt));
  header.Magic = in.U16(kMagicAt);
  header.Frames = in.U16(kFramesAt);
  header.Width = in.U16(kWidthAt);
  header.Height = in.U16(kHeightAt);
  header.Depth = in.U16(kDepthAt);
  header.Flags = in.U16(kFlagsAt);
  header.Speed = static_cast<std::uint32_t>(in.I32(kSpeedAt));
  header.OFrame1 = static_cast<std::uint32_t>(in.I32(kOFrame1At));
  header.OFrame2 = static_cast<std::uint32_t>(in.I32(kOFrame2At));
  return header;
}

void FlicHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  const std::span<std::uint8_t> h = AppendZeroed(out, kBytes);
  PutI32(h, kSizeAt, static_cast<std::int32_t>(Size));
  PutU16(h, kMagicAt, Magic);
  PutU16(h, kFramesAt, Frames);
  PutU16(h, kWidthAt, Width);
  PutU16(h, kHeightAt, Height);
  PutU16(h, kDepthAt, Depth);
  PutU16(h, kFlagsAt, Flags);
  PutI32(h, kSpeedAt, static_cast<std::int32_t>(Speed));
  PutI32(h, kOFrame1At, static_cast<std::int32_t>(OFrame1));
  PutI32(h, kOFrame2At, static_cast<std::int32_t>(OFrame2));
}

FlicChunkHeader FlicChunkHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  return FlicChunkHeader{static_cast<std::uint32_t>(in.I32(kSizeAt)), in.U16(kTypeAt),
                         in.U16(kSubChunksAt)};
}

void FlicChunkHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  const std::span<std::uint8_t> h = AppendZeroed(out, kBytes);
  PutI32(h, kSizeAt, static_cast<std::int32_t>(Size));
  PutU16(h, kTypeAt, Type);
  PutU16(h, kSubChunksAt, SubChunks);
}

FlicSubChunkHeader FlicSubChunkHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  return FlicSubChunkHeader{static_cast<std::uint32_t>(in.I32(kSizeAt)), in.U16(kTypeAt)};
}

void FlicSubChunkHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  const std::span<std::uint8_t> h = AppendZeroed(out, kBytes);
  PutI32(h, kSizeAt, static_cast<std::int32_t>(Size));
  PutU16(h, kTypeAt, Type);
}

}  // namespace zemrak
