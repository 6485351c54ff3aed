// A whole FLIC animation of a data file decoded at once, for the issue tools' checks and
// extraction: the reader's FlicDecoder run over the file's bytes until the animation ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "format/flic_records.h"
#include "format/indexed_picture_record.h"

namespace zemrak {

// Frames of an animation decoded as the reader decodes it from the data file: chunk by chunk from
// `offset`, until a chunk that is not a frame ends at or beyond `end_offset`. Never reads outside
// `file`; what the decoder found wrong is listed with its file offset.
struct FlicDecodeResult {
  FlicHeader Header;
  std::vector<IndexedPictureRecord> Frames;  // Header.Width x Header.Height each
  std::vector<std::pair<std::int64_t, std::string>> Problems;
  std::int64_t EndChunkOffset = -1;  // where the chunk that ended the animation lies
};
// Stops with a problem after `max_frames` frames.
FlicDecodeResult DecodeFlicAnimation(std::span<const std::uint8_t> file, std::int64_t offset,
                                     std::int32_t end_offset, std::size_t max_frames = 1000);

}  // namespace zemrak
