// The issue tools' FLC encoder: the animations of an issue's sources written in the FLIC subset the
// reader decodes.
#pragma once

#include <cstdint>
#include <vector>

#include "format/indexed_picture_record.h"

namespace zemrak {

// The canvas the encoder writes unless told otherwise: the classic 320 x 200, content at the
// top left.
inline constexpr std::uint16_t kFlcCanvasWidth = 320;
inline constexpr std::uint16_t kFlcCanvasHeight = 200;

// Encodes frames (all of one size, each fitting the canvas) as an FLC on a canvas of the given
// size: the first frame as BYTE_RUN, the others as DELTA_FLC against their predecessor (as
// BYTE_RUN on a canvas of odd width), COLOR_256 wherever the palette changes, no ring frame.
// Behind the frames comes an end chunk sized so that it ends at or beyond `end_offset`, the
// animation being stored at `file_offset` of the data file.
std::vector<std::uint8_t> EncodeFlc(const std::vector<IndexedPictureRecord>& frames,
                                    std::uint32_t speed_ms, std::int64_t file_offset,
                                    std::int32_t end_offset,
                                    std::uint16_t canvas_width = kFlcCanvasWidth,
                                    std::uint16_t canvas_height = kFlcCanvasHeight);

}  // namespace zemrak
