#include "format/indexed_picture_record.h"

#include <stdexcept>

#include "format/byte_reader.h"

namespace zemrak {

std::optional<IndexedPictureRecord> IndexedPictureRecord::Parse(
    std::span<const std::uint8_t> bytes) {
  const ByteReader in(bytes);
  if (!in.Has(0, kHeaderBytes)) return std::nullopt;
  IndexedPictureRecord picture;
  picture.Width = in.U16(0);
  picture.Height = in.U16(2);
  const std::size_t pixel_count = std::size_t{picture.Width} * picture.Height;
  if (!in.Has(kHeaderBytes, pixel_count + kPaletteBytes)) return std::nullopt;
  const auto indices = in.Bytes(kHeaderBytes, pixel_count);
  picture.Indices.assign(indices.begin(), indices.end());
  const auto palette = in.Bytes(kHeaderBytes + pixel_count, kPaletteBytes);
  std::copy(palette.begin(), palette.end(), picture.Palette.begin());
  return picture;
}

void IndexedPictureRecord::AppendTo(std::vector<std::uint8_t>& out) const {
  if (Indices.size() != std::size_t{Width} * Height) {
    throw std::logic_error("picture indices do not match its size");
  }
  ByteWriter w(out);
  w.U16(Width);
  w.U16(Height);
  w.Bytes(Indices);
  w.Bytes(Palette);
}

std::vector<std::uint8_t> IndexedPictureRecord::Serialize() const {
  std::vector<std::uint8_t> out;
  out.reserve(Bytes());
  AppendTo(out);
  return out;
}

IndexedPicture IndexedPictureRecord::View() const {
  return IndexedPicture(Width, Height, Indices,
                        std::span<const std::uint8_t, kPaletteBytes>(Palette));
}

}  // namespace zemrak
