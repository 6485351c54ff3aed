// The Arena: the one 5500 KB stream that holds every picture, animation frame, saved screen region
// and decompressed text, used as a stack. Whoever adds data appends it at GetSize() and keeps that
// position; it releases the data by seeking there and truncating, which also releases everything
// added later.
#pragma once

#include <cstdint>

#include "format/arena_model.h"
#include "storage/xms_stream.h"

namespace zemrak {

XmsStream& Arena();

// Releases the region at `position` and everything above it.
inline void CutArenaBack(std::int32_t position) {
  Arena().Seek(position);
  Arena().Truncate();
}

}  // namespace zemrak
