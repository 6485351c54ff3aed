// The Arena: the one 5500 KB stream that holds every picture, animation frame, saved screen region
// and decompressed text, used as a stack. Whoever adds data appends it at GetSize() and keeps that
// position; it releases the data by seeking there and truncating, which also releases everything
// added later.
#pragma once

#include <cstdint>

#include "storage/xms_stream.h"

namespace zemrak {

inline constexpr std::uint16_t kArenaKb = 5500;
inline constexpr std::int32_t kArenaBytes = std::int32_t{kArenaKb} * 1024;

XmsStream& Arena();

// Releases the region at `position` and everything above it.
inline void CutArenaBack(std::int32_t position) {
  Arena().Seek(position);
  Arena().Truncate();
}

}  // namespace zemrak
