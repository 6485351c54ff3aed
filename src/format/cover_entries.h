// The cover's entries: the header's four cover pictures and the cover block's first four entries,
// each picture shown with its top-left corner at a fixed place on the screen.
#pragma once

#include <array>

#include "format/data_file_header.h"
#include "format/rect.h"

namespace zemrak {

inline constexpr std::array<Point, DataFileHeader::kCoverEntries> kCoverEntryPositions = {
    Point{159, 131}, Point{135, 161}, Point{157, 203}, Point{109, 239}};

}  // namespace zemrak
