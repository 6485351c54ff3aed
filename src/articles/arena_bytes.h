// Reading a stored resource back out of the Arena whole: the views copy their article or list
// from where it was decompressed into ordinary memory, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zemrak {

// The `count` bytes from `position` of the Arena, an odd last byte included (the Arena's own
// transfers move even counts only and would leave it as the memory held it). Bytes that lie
// outside the Arena's block read as 0.
std::vector<std::uint8_t> ReadArenaBytes(std::int64_t position, std::size_t count);

}  // namespace zemrak
