/*
 * Turns the 65 header bytes into fields and back, and works out from the three counts in the
 * header where each offset table lies. Those counts are the sole source of the table positions:
 * TableStart sums them, and TablesEnd and EntryPosition build on it. OffsetTables reads and writes
 * its entries through EntryPosition, so the counts must be right before a position is asked for.
 */
#include "format/data_file_header.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "format/byte_reader.h"
#include "format/section_block.h"

namespace zemrak {

namespace {

using HeaderLayout = DataFileHeader::Layout;
// Parse and Serialize both run over this list, so a new header field must be entered here as well
// as in Layout. The static_assert in the header checks the layout, not this list.
constexpr std::tuple kHeaderFields{
    FieldOf{&DataFileHeader::Signature, HeaderLayout::Signature},
    FieldOf{&DataFileHeader::ArticleCount, HeaderLayout::ArticleCount},
    FieldOf{&DataFileHeader::SectionCount, HeaderLayout::SectionCount},
    FieldOf{&DataFileHeader::ListCount, HeaderLayout::ListCount},
    FieldOf{&DataFileHeader::CoverBlockOffset, HeaderLayout::CoverBlockOffset},
    FieldOf{&DataFileHeader::InfoArticle, HeaderLayout::InfoArticle},
    FieldOf{&DataFileHeader::BackgroundPicture, HeaderLayout::BackgroundPicture},
    FieldOf{&DataFileHeader::ListBackground, HeaderLayout::ListBackground},
    FieldOf{&DataFileHeader::ExitAnimation, HeaderLayout::ExitAnimation},
    FieldOf{&DataFileHeader::InfoAnimation, HeaderLayout::InfoAnimation},
    FieldOf{&DataFileHeader::InfoPicture, HeaderLayout::InfoPicture},
    FieldOf{&DataFileHeader::CoverPicture1, HeaderLayout::CoverPicture1},
    FieldOf{&DataFileHeader::CoverPicture2, HeaderLayout::CoverPicture2},
    FieldOf{&DataFileHeader::CoverPicture3, HeaderLayout::CoverPicture3},
    FieldOf{&DataFileHeader::CoverPicture4, HeaderLayout::CoverPicture4},
    FieldOf{&DataFileHeader::ArticleBackdrop, HeaderLayout::ArticleBackdrop},
    FieldOf{&DataFileHeader::TitlePicture, HeaderLayout::TitlePicture},
};

}  // namespace

DataFileHeader DataFileHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  return ParseFields<DataFileHeader>(bytes, kHeaderFields);
}

std::array<std::uint8_t, DataFileHeader::kBytes> DataFileHeader::Serialize() const {
  std::array<std::uint8_t, kBytes> bytes{};
  RecordWriter out(bytes);
  WriteFields(out, *this, kHeaderFields);
  return bytes;
}

// Compares all seven bytes, so the closing zero must be there too.
bool DataFileHeader::SignatureValid() const { return Signature == kDataFileSignature; }

std::int32_t DataFileHeader::CoverPicture(int entry) const {
  switch (entry) {
    case 0:
      return CoverPicture1;
    case 1:
      return CoverPicture2;
    case 2:
      return CoverPicture3;
    case 3:
      return CoverPicture4;
    default:
      return kNoOffset;
  }
}

std::uint16_t DataFileHeader::EntryCount(OffsetTable table) const {
  switch (table) {
    case OffsetTable::Section:
      return SectionCount;
    case OffsetTable::List:
      return ListCount;
    case OffsetTable::Article:
      return ArticleCount;
  }
  // Reached with a value outside the enumeration. A count of 0 makes EntryPosition answer nothing
  // for it.
  return 0;
}

// Example with 2 sections and 3 lists: sections start at 65, lists at 65 + 4 * 2 = 73, articles at
// 73 + 4 * 3 = 85.
std::int64_t DataFileHeader::TableStart(OffsetTable table) const {
  // Only the counts of the tables before this one move it.
  std::int64_t start = kBytes;
  // The article table is last and moves no other, so it is not listed; asked for it, the loop runs
  // to its end.
  for (OffsetTable before : {OffsetTable::Section, OffsetTable::List}) {
    if (before == table) break;
    start += std::int64_t{kTableEntryBytes} * EntryCount(before);
  }
  return start;
}

std::int64_t DataFileHeader::TablesEnd() const {
  return TableStart(OffsetTable::Article) +
         std::int64_t{kTableEntryBytes} * EntryCount(OffsetTable::Article);
}

std::optional<std::int64_t> DataFileHeader::EntryPosition(OffsetTable table,
                                                          std::uint16_t n) const {
  // Without the test for 0, entry 0 would give a position four bytes before the table.
  if (n == 0 || n > EntryCount(table)) return std::nullopt;
  return TableStart(table) + std::int64_t{kTableEntryBytes} * (n - 1);
}

// Counts from 0, unlike EntryPosition. The result is not compared with the file's length here.
std::optional<std::int64_t> DataFileHeader::CoverItemPosition(std::uint16_t k) const {
  if (k >= kCoverEntries) return std::nullopt;
  // The offset is widened before the addition, so one near the 32-bit limit cannot overflow.
  return std::int64_t{CoverBlockOffset} + static_cast<std::int64_t>(SectionBlock::ItemOffset(k));
}

namespace {

constexpr OffsetTable kTables[] = {OffsetTable::Section, OffsetTable::List, OffsetTable::Article};

// Tables is deduced as const for Of and as non-const for Parse, so one switch serves both.
template <typename Tables>
auto& EntriesOf(Tables& tables, OffsetTable table) {
  switch (table) {
    case OffsetTable::Section:
      return tables.Sections;
    case OffsetTable::List:
      return tables.Lists;
    case OffsetTable::Article:
      break;
  }
  return tables.Articles;
}

}  // namespace

const std::vector<std::int32_t>& OffsetTables::Of(OffsetTable table) const {
  return EntriesOf(*this, table);
}

std::optional<OffsetTables> OffsetTables::Parse(const DataFileHeader& header,
                                                std::span<const std::uint8_t> file) {
  const ByteReader in(file);
  // This one check covers every read in the loops below. With 2 sections, 3 lists and 1 article
  // the file must hold at least 85 + 4 = 89 bytes. The entries themselves are kept as read.
  if (!in.Has(0, static_cast<std::size_t>(header.TablesEnd()))) return std::nullopt;
  OffsetTables tables;
  for (OffsetTable table : kTables) {
    auto& entries = EntriesOf(tables, table);
    for (std::size_t i = 0; i < header.EntryCount(table); ++i) {
      // i stays below the count, so n is at most 65535 and the cast loses nothing. It also lies
      // within the table, which is why the position can be used without a test.
      const auto n = static_cast<std::uint16_t>(i + 1);
      entries.push_back(in.I32(static_cast<std::size_t>(*header.EntryPosition(table, n))));
    }
  }
  return tables;
}

std::vector<std::uint8_t> OffsetTables::Serialize(DataFileHeader header) const {
  // The counts are 16-bit fields; 65536 entries would be stored as 0.
  if (Sections.size() > 0xFFFF || Lists.size() > 0xFFFF || Articles.size() > 0xFFFF) {
    throw std::length_error("offset table longer than its count reaches");
  }
  // The counts must be set before the header is written and before TablesEnd and EntryPosition are
  // called, since these work from them. The header is a copy, so the caller's counts stay as they
  // were.
  header.SectionCount = static_cast<std::uint16_t>(Sections.size());
  header.ListCount = static_cast<std::uint16_t>(Lists.size());
  header.ArticleCount = static_cast<std::uint16_t>(Articles.size());
  const auto header_bytes = header.Serialize();
  // Sized for header and tables at once, so the entries are put at their positions rather than
  // appended.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(header.TablesEnd()), 0);
  std::copy(header_bytes.begin(), header_bytes.end(), out.begin());
  for (OffsetTable table : kTables) {
    const auto& entries = Of(table);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto n = static_cast<std::uint16_t>(i + 1);
      PutI32(out, static_cast<std::size_t>(*header.EntryPosition(table, n)), entries[i]);
    }
  }
  return out;
}

}  // namespace zemrak
