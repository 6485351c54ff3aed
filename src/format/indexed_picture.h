// IndexedPicture: a 256-colour picture (width, height, one palette index per pixel, then a
// 768-byte palette of 8-bit red, green, blue), the form of every stored picture and decoded FLIC
// frame. This is a view over bytes that someone else owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "format/record_field.h"

namespace zemrak {

inline constexpr std::size_t kPaletteBytes = 768;

class IndexedPicture {
 public:
  // The stored layout: this header, width x height index bytes behind it, then the palette.
  struct Layout {
    static constexpr Field<std::uint16_t> Width{0};
    static constexpr Field<std::uint16_t> Height{2};
  };
  static constexpr std::size_t kHeaderBytes = 4;
  static constexpr std::size_t StoredBytes(std::uint16_t width, std::uint16_t height) {
    return kHeaderBytes + std::size_t{width} * height + kPaletteBytes;
  }

  // A view over width x height index bytes and a palette. When `indices` holds fewer bytes than
  // width x height, only its whole rows count as the picture, so reads never leave the bytes.
  IndexedPicture(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> indices,
                 std::span<const std::uint8_t, kPaletteBytes> palette);

  // Parses the stored layout, the one parser of it. Nothing when the bytes are too few for what
  // the header claims; bytes after the palette are not part of the picture.
  static std::optional<IndexedPicture> Parse(std::span<const std::uint8_t> bytes);

  std::uint16_t Width() const { return width_; }
  std::uint16_t Height() const { return height_; }
  std::uint8_t Index(int x, int y) const { return indices_[std::size_t(y) * width_ + x]; }
  const std::uint8_t* Row(int y) const { return indices_.data() + std::size_t(y) * width_; }
  std::span<const std::uint8_t, kPaletteBytes> Palette() const { return palette_; }
  std::span<const std::uint8_t> Indices() const {
    return indices_.first(std::size_t{width_} * height_);
  }

 private:
  std::uint16_t width_;
  std::uint16_t height_;
  std::span<const std::uint8_t> indices_;
  std::span<const std::uint8_t, kPaletteBytes> palette_;
};

static_assert(FieldsFill(IndexedPicture::kHeaderBytes, IndexedPicture::Layout::Width,
                         IndexedPicture::Layout::Height));

}  // namespace zemrak
