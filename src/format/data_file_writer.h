// Writes a data file: the header, the three offset tables and the blocks and streams they point
// to, in the order they were added. Used by the tool that builds issues and by test fixtures.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "format/data_file_header.h"

namespace zemrak {

class DataFileWriter {
 public:
  // Where an added piece lies among the added data; turned into a file offset by Build.
  struct Piece {
    std::int64_t relative = 0;
  };
  using HeaderField = std::int32_t DataFileHeader::*;

  DataFileWriter();

  // The header's counts and offsets are filled in by Build; the signature and InfoArticle are
  // the caller's.
  DataFileHeader& Header() { return header_; }

  Piece Add(std::span<const std::uint8_t> bytes);
  // Adds a piece and makes a header field point at it.
  void AddFor(HeaderField field, std::span<const std::uint8_t> bytes);
  void Point(HeaderField field, Piece piece);
  // Adds table entries; each returns the entry's number (from 1).
  std::uint16_t AddSection(std::span<const std::uint8_t> block);
  std::uint16_t AddList(std::span<const std::uint8_t> compressed);
  std::uint16_t AddArticle(std::span<const std::uint8_t> compressed);
  // Table entries that point at a piece already added (or at an arbitrary offset).
  std::uint16_t AddSectionAt(Piece piece);
  std::uint16_t AddListAt(Piece piece);
  std::uint16_t AddArticleAt(Piece piece);

  std::vector<std::uint8_t> Build() const;
  // The file offset a piece will have, valid once every table entry has been added.
  std::int64_t OffsetOf(Piece piece) const;
  // The file offset the next added piece will have, valid on the same terms; for pieces whose
  // bytes depend on where they lie (the animations' end chunks).
  std::int64_t NextOffset() const {
    return OffsetOf(Piece{static_cast<std::int64_t>(data_.size())});
  }

 private:
  DataFileHeader header_;
  std::vector<std::uint8_t> data_;
  std::vector<std::pair<HeaderField, Piece>> fields_;
  std::vector<Piece> sections_, lists_, articles_;
};

}  // namespace zemrak
