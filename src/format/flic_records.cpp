/*
 * Reads the three FLIC headers from their bytes and appends them to a growing buffer, with the
 * field offsets taken from each Layout in both directions. Sizes and some other fields are signed
 * 32-bit in the layout but unsigned in the structs; the casts keep the bits, so a value survives
 * the round trip. Reserved bytes have no member and are lost between Parse and AppendTo.
 */
#include "format/flic_records.h"

#include "format/byte_reader.h"

namespace zemrak {

// Accepts whatever Magic holds; telling FLI from FLC is left to the caller.
FlicHeader FlicHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  FlicHeader header;
  // A stored -1 becomes 4294967295 here, and AppendTo turns it back into the same four bytes.
  header.Size = static_cast<std::uint32_t>(in.Get(Layout::Size));
  header.Magic = in.Get(Layout::Magic);
  header.Frames = in.Get(Layout::Frames);
  header.Width = in.Get(Layout::Width);
  header.Height = in.Get(Layout::Height);
  header.Depth = in.Get(Layout::Depth);
  header.Flags = in.Get(Layout::Flags);
  header.Speed = static_cast<std::uint32_t>(in.Get(Layout::Speed));
  header.OFrame1 = static_cast<std::uint32_t>(in.Get(Layout::OFrame1));
  header.OFrame2 = static_cast<std::uint32_t>(in.Get(Layout::OFrame2));
  return header;
}

void FlicHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  AppendRecord(out, kBytes, [&](RecordWriter& w) {
    w.Put(Layout::Size, static_cast<std::int32_t>(Size));
    w.Put(Layout::Magic, Magic);
    w.Put(Layout::Frames, Frames);
    w.Put(Layout::Width, Width);
    w.Put(Layout::Height, Height);
    w.Put(Layout::Depth, Depth);
    w.Put(Layout::Flags, Flags);
    w.Put(Layout::Speed, static_cast<std::int32_t>(Speed));
    w.Put(Layout::OFrame1, static_cast<std::int32_t>(OFrame1));
    w.Put(Layout::OFrame2, static_cast<std::int32_t>(OFrame2));
  });
}

FlicChunkHeader FlicChunkHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  // The values are matched by position. Type and SubChunks have the same type, so swapping the
  // members would still compile.
  return FlicChunkHeader{static_cast<std::uint32_t>(in.Get(Layout::Size)), in.Get(Layout::Type),
                         in.Get(Layout::SubChunks)};
}

void FlicChunkHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  AppendRecord(out, kBytes, [&](RecordWriter& w) {
    // Written as set: the caller must already have counted this header and what follows it.
    w.Put(Layout::Size, static_cast<std::int32_t>(Size));
    w.Put(Layout::Type, Type);
    w.Put(Layout::SubChunks, SubChunks);
  });
}

FlicSubChunkHeader FlicSubChunkHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  return FlicSubChunkHeader{static_cast<std::uint32_t>(in.Get(Layout::Size)), in.Get(Layout::Type)};
}

void FlicSubChunkHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  AppendRecord(out, kBytes, [&](RecordWriter& w) {
    // Includes these 6 bytes, so 10 bytes of data give a Size of 16.
    w.Put(Layout::Size, static_cast<std::int32_t>(Size));
    w.Put(Layout::Type, Type);
  });
}

}  // namespace zemrak
