/*
 * Collects the bytes of a data file in one growing buffer and works out real file offsets only at
 * the end. Adding a piece yields its position within that buffer, which header fields and table
 * entries then remember. Since the tables lie before the data, each further entry shifts the data,
 * so Build resolves positions once the tables have their final sizes.
 */
#include "format/data_file_writer.h"

#include <stdexcept>

namespace zemrak {
namespace {

std::uint16_t NextNumber(const std::vector<DataFileWriter::Piece>& table) {
  // Stops at 65,535 entries, so the largest index returned is 65,534 and the callers' n + 1 still
  // fits in 16 bits.
  if (table.size() >= 0xFFFF) throw std::length_error("offset table full");
  return static_cast<std::uint16_t>(table.size());
}

}  // namespace

DataFileWriter::DataFileWriter() { header_.Signature = kDataFileSignature; }

DataFileWriter::Piece DataFileWriter::Add(std::span<const std::uint8_t> bytes) {
  Piece piece{static_cast<std::int64_t>(data_.size())};
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return piece;
}

void DataFileWriter::AddFor(HeaderField field, std::span<const std::uint8_t> bytes) {
  Point(field, Add(bytes));
}

void DataFileWriter::Point(HeaderField field, Piece piece) { fields_.emplace_back(field, piece); }

std::uint16_t DataFileWriter::AddSection(std::span<const std::uint8_t> block) {
  return AddSectionAt(Add(block));
}

std::uint16_t DataFileWriter::AddSectionAt(Piece piece) {
  const std::uint16_t n = NextNumber(sections_);
  sections_.push_back(piece);
  return n + 1;
}

std::uint16_t DataFileWriter::AddList(std::span<const std::uint8_t> compressed) {
  return AddListAt(Add(compressed));
}

std::uint16_t DataFileWriter::AddListAt(Piece piece) {
  const std::uint16_t n = NextNumber(lists_);
  lists_.push_back(piece);
  return n + 1;
}

std::uint16_t DataFileWriter::AddArticle(std::span<const std::uint8_t> compressed) {
  return AddArticleAt(Add(compressed));
}

std::uint16_t DataFileWriter::AddArticleAt(Piece piece) {
  const std::uint16_t n = NextNumber(articles_);
  articles_.push_back(piece);
  return n + 1;
}

std::int64_t DataFileWriter::OffsetOf(Piece piece) const {
  // With two sections, one list and three articles, six table entries precede the data; a seventh
  // would move every result on by kTableEntryBytes.
  const std::int64_t data_start =
      DataFileHeader::kBytes +
      std::int64_t{DataFileHeader::kTableEntryBytes} *
          static_cast<std::int64_t>(sections_.size() + lists_.size() + articles_.size());
  return data_start + piece.relative;
}

std::vector<std::uint8_t> DataFileWriter::Build() const {
  const auto file_offset = [this](Piece piece) {
    const std::int64_t offset = OffsetOf(piece);
    if (offset > 0x7FFFFFFF) throw std::length_error("data file larger than its offsets reach");
    return static_cast<std::int32_t>(offset);
  };
  DataFileHeader header = header_;
  // A field pointed at twice ends up with the later piece, since the pairs are applied in the
  // order given.
  for (const auto& [field, piece] : fields_) header.*field = file_offset(piece);
  OffsetTables tables;
  for (auto [pieces, entries] :
       {std::pair{&sections_, &tables.Sections}, std::pair{&lists_, &tables.Lists},
        std::pair{&articles_, &tables.Articles}}) {
    for (Piece piece : *pieces) entries->push_back(file_offset(piece));
  }
  std::vector<std::uint8_t> out = tables.Serialize(header);
  // The offsets hold only if the serialized header and tables take exactly the data_start bytes
  // that OffsetOf counted.
  out.insert(out.end(), data_.begin(), data_.end());
  return out;
}

}  // namespace zemrak
