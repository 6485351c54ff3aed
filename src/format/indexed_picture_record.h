// The stored form of a 256-colour picture as a record that owns its bytes: word width, word
// height, the palette indices row by row, then 768 bytes of 8-bit red, green, blue. The issue
// tools build and take apart pictures with it; drawing code reads it through IndexedPicture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/indexed_picture.h"

namespace zemrak {

struct IndexedPictureRecord {
  static constexpr std::size_t kHeaderBytes = IndexedPicture::kHeaderBytes;

  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::vector<std::uint8_t> Indices;  // Width * Height bytes
  std::array<std::uint8_t, kPaletteBytes> Palette{};

  std::size_t Bytes() const { return kHeaderBytes + Indices.size() + kPaletteBytes; }
  // Nothing when the bytes are fewer than the header claims; bytes after the palette are ignored.
  static std::optional<IndexedPictureRecord> Parse(std::span<const std::uint8_t> bytes);
  // A copy of the picture a view shows (its whole rows).
  static IndexedPictureRecord From(const IndexedPicture& picture);
  void AppendTo(std::vector<std::uint8_t>& out) const;
  std::vector<std::uint8_t> Serialize() const;
  IndexedPicture View() const;

  std::uint8_t At(int x, int y) const { return Indices[std::size_t(y) * Width + x]; }
  bool operator==(const IndexedPictureRecord&) const = default;
};

}  // namespace zemrak
