#include "articles/arena_bytes.h"

#include <algorithm>
#include <span>

#include "storage/arena.h"

namespace zemrak {

std::vector<std::uint8_t> ReadArenaBytes(std::int64_t position, std::size_t count) {
  std::vector<std::uint8_t> bytes(count, 0);
  const std::int64_t from = std::clamp<std::int64_t>(position, 0, kArenaBytes);
  const std::int64_t to =
      std::clamp<std::int64_t>(position + static_cast<std::int64_t>(count), 0, kArenaBytes);
  if (from >= to) return bytes;
  // An odd stretch is read one byte longer (or one byte earlier at the block's end), so that its
  // last byte arrives as well.
  std::int64_t start = from;
  std::int64_t length = to - from;
  if (length % 2 != 0) {
    if (to < kArenaBytes) {
      ++length;
    } else if (start > 0) {
      --start;
      ++length;
    }
  }
  std::vector<std::uint8_t> read(static_cast<std::size_t>(length), 0);
  XmsStream& arena = Arena();
  const std::int32_t saved = arena.Position;
  for (std::size_t done = 0; done < read.size();) {
    const std::size_t chunk = std::min<std::size_t>(read.size() - done, 0xFFFE);
    arena.Seek(static_cast<std::int32_t>(start + static_cast<std::int64_t>(done)));
    arena.Read(std::span(read).subspan(done, chunk));
    done += chunk;
  }
  arena.Seek(saved);
  std::copy_n(read.begin() + (from - start), to - from, bytes.begin() + (from - position));
  return bytes;
}

}  // namespace zemrak
