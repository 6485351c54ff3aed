/*
 * Builds picture views that keep spans into the caller's bytes and copy no pixels. Parse checks
 * the stored form before it makes a view, while the constructor cuts the height to the rows
 * present.
 */
#include "format/indexed_picture.h"

#include <algorithm>

#include "format/byte_reader.h"

namespace zemrak {

IndexedPicture::IndexedPicture(std::uint16_t width, std::uint16_t height,
                               std::span<const std::uint8_t> indices,
                               std::span<const std::uint8_t, kPaletteBytes> palette)
    : width_(width), height_(height), indices_(indices), palette_(palette) {
  if (width_ == 0) {
    height_ = 0;
  } else {
    // With width 4, height 3 and 10 bytes, 10 / 4 leaves 2 rows. Width 0 is handled above to avoid
    // dividing by it.
    height_ = static_cast<std::uint16_t>(std::min<std::size_t>(height_, indices_.size() / width_));
  }
}

std::optional<IndexedPicture> IndexedPicture::Parse(std::span<const std::uint8_t> bytes) {
  const ByteReader in(bytes);
  if (!in.Has(0, kHeaderBytes)) return std::nullopt;
  const std::uint16_t width = in.Get(Layout::Width);
  const std::uint16_t height = in.Get(Layout::Height);
  // A 2 by 3 picture needs 4 + 6 + 768 = 778 bytes. This must precede the two slices below.
  if (!in.Has(0, StoredBytes(width, height))) return std::nullopt;
  const std::size_t pixel_count = std::size_t{width} * height;
  return IndexedPicture(width, height, in.Bytes(kHeaderBytes, pixel_count),
                        in.Bytes(kHeaderBytes + pixel_count, kPaletteBytes).first<kPaletteBytes>());
}

}  // namespace zemrak
