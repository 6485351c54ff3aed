/*
 * Assembles a data file in memory: header, section, list and article offset tables, then one run
 * of data bytes. Adding appends to that run and yields a piece holding only its place there,
 * because the tables ahead may still grow. Build turns pieces into file offsets from the final
 * table sizes and leaves the writer unchanged.
 */
#include "storage/data_file_writer.h"

#include <stdexcept>

#include "format/byte_reader.h"

namespace zemrak {
namespace {

// The entry's index from 0; callers return it plus 1, and the limit keeps that within 16 bits:
// 65534 entries still give number 65535.
std::uint16_t NextNumber(const std::vector<DataFileWriter::Piece>& table) {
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

// Takes a piece already added, so several sections can share bytes stored once.
std::uint16_t DataFileWriter::AddSectionAt(Piece piece) {
  const std::uint16_t n = NextNumber(sections_);
  sections_.push_back(piece);
  return n + 1;
}

std::uint16_t DataFileWriter::AddList(std::span<const std::uint8_t> compressed) {
  const std::uint16_t n = NextNumber(lists_);
  lists_.push_back(Add(compressed));
  return n + 1;
}

std::uint16_t DataFileWriter::AddArticle(std::span<const std::uint8_t> compressed) {
  const std::uint16_t n = NextNumber(articles_);
  articles_.push_back(Add(compressed));
  return n + 1;
}

// Holds only for the current tables: two sections, one list and one article put the data 16 bytes
// after the header, and another entry moves it 4 further.
std::int64_t DataFileWriter::OffsetOf(Piece piece) const {
  const std::int64_t data_start =
      DataFileHeader::kBytes +
      4 * static_cast<std::int64_t>(sections_.size() + lists_.size() + articles_.size());
  return data_start + piece.relative;
}

std::vector<std::uint8_t> DataFileWriter::Build() const {
  DataFileHeader header = header_;
  header.SectionCount = static_cast<std::uint16_t>(sections_.size());
  header.ListCount = static_cast<std::uint16_t>(lists_.size());
  header.ArticleCount = static_cast<std::uint16_t>(articles_.size());
  const auto file_offset = [this](Piece piece) {
    const std::int64_t offset = OffsetOf(piece);
    if (offset > 0x7FFFFFFF) throw std::length_error("data file larger than its offsets reach");
    return static_cast<std::int32_t>(offset);
  };
  // A field pointed twice keeps the later piece.
  for (const auto& [field, piece] : fields_) header.*field = file_offset(piece);

  std::vector<std::uint8_t> out;
  const auto header_bytes = header.Serialize();
  out.insert(out.end(), header_bytes.begin(), header_bytes.end());
  ByteWriter w(out);
  // Writes exactly the 4 bytes per entry that OffsetOf counts before the data.
  for (const auto* table : {&sections_, &lists_, &articles_}) {
    for (Piece piece : *table) w.I32(file_offset(piece));
  }
  w.Bytes(data_);
  return out;
}

}  // namespace zemrak
