// Fuzz target of the FLIC decoder: the input's first four bytes are the end offset (a signed
// little-endian long), the rest is the file, the animation starting at its offset 0. Every frame
// must come out at the header's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "issue_build/flic_animation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto end_offset =
      static_cast<std::int32_t>(std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                                std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24);
  const std::span<const std::uint8_t> file(data + 4, size - 4);
  const zemrak::FlicDecodeResult result = zemrak::DecodeFlicAnimation(file, 0, end_offset, 64);
  for (const auto& frame : result.Frames) {
    if (frame.Width != result.Header.Width || frame.Height != result.Header.Height ||
        frame.Indices.size() != std::size_t{frame.Width} * frame.Height) {
      std::abort();
    }
  }
  if (result.Frames.size() > 64) std::abort();
  return 0;
}
