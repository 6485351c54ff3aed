#include "storage/data_file.h"

#include <algorithm>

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

// Reads the longint at a table position of the data file, or -1 on a wrong signature or a number
// outside the table.
std::int32_t TableEntry(std::uint16_t n, std::uint16_t DataFileHeader::*count,
                        std::int64_t (DataFileHeader::*table_start)() const) {
  DosFile file;
  file.Open(kDataFileName);
  const DataFileHeader header = ReadHeaderFrom(file);
  if (!header.SignatureValid() || n == 0 || n > header.*count) return kNoOffset;
  file.Seek((header.*table_start)() + 4 * std::int64_t{n - 1});
  std::array<std::uint8_t, 4> entry{};
  file.Read(entry);
  return ByteReader(entry).I32(0);
}

}  // namespace

DataFileHeader DataFileHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  DataFileHeader h;
  std::copy_n(bytes.begin(), h.Signature.size(), h.Signature.begin());
  h.ArticleCount = in.U16(7);
  h.SectionCount = in.U16(9);
  h.ListCount = in.U16(11);
  h.CoverBlockOffset = in.I32(13);
  h.InfoArticle = in.I32(17);
  h.BackgroundPicture = in.I32(21);
  h.ListBackground = in.I32(25);
  h.ExitAnimation = in.I32(29);
  h.InfoAnimation = in.I32(33);
  h.InfoPicture = in.I32(37);
  h.CoverPicture1 = in.I32(41);
  h.CoverPicture2 = in.I32(45);
  h.CoverPicture3 = in.I32(49);
  h.CoverPicture4 = in.I32(53);
  h.ArticleBackdrop = in.I32(57);
  h.TitlePicture = in.I32(61);
  return h;
}

std::array<std::uint8_t, DataFileHeader::kBytes> DataFileHeader::Serialize() const {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  out.Bytes(Signature);
  out.U16(ArticleCount);
  out.U16(SectionCount);
  out.U16(ListCount);
  for (std::int32_t field :
       {CoverBlockOffset, InfoArticle, BackgroundPicture, ListBackground, ExitAnimation,
        InfoAnimation, InfoPicture, CoverPicture1, CoverPicture2, CoverPicture3, CoverPicture4,
        ArticleBackdrop, TitlePicture}) {
    out.I32(field);
  }
  std::array<std::uint8_t, kBytes> result{};
  std::copy(bytes.begin(), bytes.end(), result.begin());
  return result;
}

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

DataFileHeader& TheDataFileHeader() {
  static DataFileHeader header;
  return header;
}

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

std::int32_t SectionOffset(std::uint16_t n) {
  return TableEntry(n, &DataFileHeader::SectionCount, &DataFileHeader::SectionTableStart);
}

std::int32_t ListOffset(std::uint16_t n) {
  return TableEntry(n, &DataFileHeader::ListCount, &DataFileHeader::ListTableStart);
}

std::int32_t ArticleOffset(std::uint16_t n) {
  return TableEntry(n, &DataFileHeader::ArticleCount, &DataFileHeader::ArticleTableStart);
}

std::uint16_t CoverTarget(std::uint16_t k) {
  DosFile file;
  file.Open(kDataFileName);
  const DataFileHeader header = ReadHeaderFrom(file);
  if (!header.SignatureValid() || k > 3) return kNoTarget;
  file.Seek(std::int64_t{header.CoverBlockOffset} + SectionBlock::kItemsOffset +
            std::int64_t{SectionItem::kBytes} * k);
  std::array<std::uint8_t, SectionItem::kBytes> item{};
  file.Read(item);
  return SectionItem::Parse(item).Target;
}

}  // namespace zemrak
