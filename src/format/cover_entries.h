// The cover's entries: the header's four cover pictures and the cover block's first four entries,
// each picture shown with its top-left corner at a fixed place on the screen; and where the
// cover's two animated items stand.
#pragma once

#include <array>

#include "format/data_file_header.h"
#include "format/rect.h"

namespace zemrak {

inline constexpr std::array<Point, DataFileHeader::kCoverEntries> kCoverEntryPositions = {
    Point{159, 131}, Point{135, 161}, Point{157, 203}, Point{109, 239}};

// The animated items' mouse areas, both ends included; each item draws its 200 x 160 frames from
// the area's top-left corner.
inline constexpr Rect kExitItemBounds{1, 312, 165, 450};
inline constexpr Rect kInfoItemBounds{448, 345, 550, 440};

}  // namespace zemrak
