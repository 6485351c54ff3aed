#include "format/indexed_picture.h"

#include <algorithm>

namespace zemrak {

IndexedPicture::IndexedPicture(std::uint16_t width, std::uint16_t height,
                               std::span<const std::uint8_t> indices,
                               std::span<const std::uint8_t, kPaletteBytes> palette)
    : width_(width), height_(height), indices_(indices), palette_(palette) {
  if (width_ == 0) {
    height_ = 0;
  } else {
    height_ = static_cast<std::uint16_t>(std::min<std::size_t>(height_, indices_.size() / width_));
  }
}

std::optional<IndexedPicture> IndexedPicture::Parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const std::uint16_t width = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  const std::uint16_t height = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
  const std::size_t pixel_count = std::size_t{width} * height;
  if (bytes.size() < 4 + pixel_count + kPaletteBytes) return std::nullopt;
  return IndexedPicture(width, height, bytes.subspan(4, pixel_count),
                        bytes.subspan(4 + pixel_count).first<kPaletteBytes>());
}

}  // namespace zemrak
