/*
 * Checks the data file and reads its header, offset tables and cover targets. ReadDataFileHeader
 * fills the shared header, whereas each lookup opens the file and parses the header afresh, so
 * lookups do not depend on that call.
 */
#include "storage/data_file.h"

#include <array>

#include "format/byte_reader.h"
#include "format/section_block.h"
#include "runtime/cp866.h"
#include "runtime/dos_file.h"
#include "runtime/program_exit.h"

namespace zemrak {
namespace {

DataFileHeader ReadHeaderFrom(DosFile& file) {
  std::array<std::uint8_t, DataFileHeader::kBytes> bytes{};
  file.Read(bytes);
  return DataFileHeader::Parse(bytes);
}

// Reads the longint of entry n of a table, or -1 on a wrong signature or a number outside the
// table.
std::int32_t TableEntry(OffsetTable table, std::uint16_t n) {
  DosFile file;
  file.Open(kDataFileName);
  const DataFileHeader header = ReadHeaderFrom(file);
  const auto position = header.EntryPosition(table, n);
  // The position is empty for a number outside the table, so it must be tested before the seek
  // dereferences it.
  if (!header.SignatureValid() || !position) return kNoOffset;
  file.Seek(*position);
  std::array<std::uint8_t, DataFileHeader::kTableEntryBytes> entry{};
  file.Read(entry);
  return ByteReader(entry).I32(0);
}

}  // namespace

// Holds a default header until ReadDataFileHeader assigns it; the reference refers to the same
// object afterwards.
DataFileHeader& TheDataFileHeader() {
  static DataFileHeader header;
  return header;
}

// Reports a missing or empty file as a foreseen exit with its own message and code. The signature
// is not examined here; the lookups test it.
void CheckDataFile() {
  DosFile file;
  if (file.TryOpen(kDataFileName) != 0) {
    throw ProgramExit::Foreseen(Cp866("Ошибка: не могу открыть файл данных"),
                                kDataFileFailureExitCode);
  }
  if (file.Size() == 0) {
    throw ProgramExit::Foreseen(Cp866("Ошибка: файл данных поврежден"), kDataFileFailureExitCode);
  }
}

void ReadDataFileHeader() {
  DosFile file;
  file.Open(kDataFileName);
  TheDataFileHeader() = ReadHeaderFrom(file);
}

std::int32_t SectionOffset(std::uint16_t n) { return TableEntry(OffsetTable::Section, n); }

std::int32_t ListOffset(std::uint16_t n) { return TableEntry(OffsetTable::List, n); }

std::int32_t ArticleOffset(std::uint16_t n) { return TableEntry(OffsetTable::Article, n); }

// Follows the same steps as TableEntry, but reads a whole item record and returns only its target,
// or kNoTarget when the signature or the number is not valid.
std::uint16_t CoverTarget(std::uint16_t k) {
  DosFile file;
  file.Open(kDataFileName);
  const DataFileHeader header = ReadHeaderFrom(file);
  const auto position = header.CoverItemPosition(k);
  if (!header.SignatureValid() || !position) return kNoTarget;
  file.Seek(*position);
  std::array<std::uint8_t, SectionItem::kBytes> item{};
  file.Read(item);
  return SectionItem::Parse(item).Target;
}

}  // namespace zemrak
