/*
 * Copies a picture out of a view into a record that owns it, and writes such a record back in the
 * stored form. Parse leaves the checks to IndexedPicture and then copies through From.
 */
#include "format/indexed_picture_record.h"

#include <algorithm>
#include <stdexcept>

#include "format/byte_reader.h"

namespace zemrak {

std::optional<IndexedPictureRecord> IndexedPictureRecord::Parse(
    std::span<const std::uint8_t> bytes) {
  const auto picture = IndexedPicture::Parse(bytes);
  if (!picture) return std::nullopt;
  return From(*picture);
}

// The view has already cut its height to whole rows, so the copy has the Width * Height indices
// that AppendTo demands.
IndexedPictureRecord IndexedPictureRecord::From(const IndexedPicture& picture) {
  IndexedPictureRecord record;
  record.Width = picture.Width();
  record.Height = picture.Height();
  const auto indices = picture.Indices();
  record.Indices.assign(indices.begin(), indices.end());
  std::copy(picture.Palette().begin(), picture.Palette().end(), record.Palette.begin());
  return record;
}

void IndexedPictureRecord::AppendTo(std::vector<std::uint8_t>& out) const {
  // The members are open to change. A wrong number of indices would put the palette where a reader
  // does not look for it.
  if (Indices.size() != std::size_t{Width} * Height) {
    throw std::logic_error("picture indices do not match its size");
  }
  AppendRecord(out, kHeaderBytes, [&](RecordWriter& w) {
    w.Put(IndexedPicture::Layout::Width, Width);
    w.Put(IndexedPicture::Layout::Height, Height);
  });
  out.insert(out.end(), Indices.begin(), Indices.end());
  out.insert(out.end(), Palette.begin(), Palette.end());
}

std::vector<std::uint8_t> IndexedPictureRecord::Serialize() const {
  std::vector<std::uint8_t> out;
  out.reserve(Bytes());
  AppendTo(out);
  return out;
}

// The view points into this record, so it must not outlive it or a reallocation of Indices.
IndexedPicture IndexedPictureRecord::View() const {
  return IndexedPicture(Width, Height, Indices,
                        std::span<const std::uint8_t, kPaletteBytes>(Palette));
}

}  // namespace zemrak
