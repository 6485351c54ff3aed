// The data file "zemrak6.dat": its header, the start-up check, and the lookups that turn
// a section, list, article or cover entry number into a file offset. Every operation opens the
// file read-only, reads what it needs and closes it again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zemrak {

inline constexpr char kDataFileName[] = "zemrak6.dat";

// The 65-byte header at the start of the data file.
struct DataFileHeader {
  static constexpr std::size_t kBytes = 65;

  std::array<std::uint8_t, 7> Signature{};
  std::uint16_t ArticleCount = 0;
  std::uint16_t SectionCount = 0;
  std::uint16_t ListCount = 0;
  std::int32_t CoverBlockOffset = 0;
  std::int32_t InfoArticle = 0;  // only its low 16 bits are used
  std::int32_t BackgroundPicture = 0;
  std::int32_t ListBackground = 0;
  std::int32_t ExitAnimation = 0;
  std::int32_t InfoAnimation = 0;
  std::int32_t InfoPicture = 0;
  std::int32_t CoverPicture1 = 0;
  std::int32_t CoverPicture2 = 0;
  std::int32_t CoverPicture3 = 0;
  std::int32_t CoverPicture4 = 0;
  std::int32_t ArticleBackdrop = 0;
  std::int32_t TitlePicture = 0;

  static DataFileHeader Parse(std::span<const std::uint8_t, kBytes> bytes);
  std::array<std::uint8_t, kBytes> Serialize() const;

  // The bytes up to the first zero, compared as a string with "Zemrak".
  bool SignatureValid() const;
  // The article the information view shows.
  std::uint16_t InfoArticleNumber() const { return static_cast<std::uint16_t>(InfoArticle); }
  std::int32_t CoverPicture(int entry) const;

  // Positions of the three offset tables, which follow the header without a gap.
  std::int64_t SectionTableStart() const { return kBytes; }
  std::int64_t ListTableStart() const { return kBytes + 4 * std::int64_t{SectionCount}; }
  std::int64_t ArticleTableStart() const { return ListTableStart() + 4 * std::int64_t{ListCount}; }
};

inline constexpr std::array<std::uint8_t, 7> kDataFileSignature = {'Z', 'e', 'm', 'r', 'a', 'k', 0};

// The header as ReadDataFileHeader left it; read by the parts that load the fixed resources.
DataFileHeader& TheDataFileHeader();

// At start-up: ends the program with exit code 255 and one console line when the data file cannot
// be opened or is empty. The signature is not examined.
void CheckDataFile();
// Reads the header into TheDataFileHeader() without testing the signature; a file shorter than
// the header ends the program with a disk read error.
void ReadDataFileHeader();

// Entry n (counted from 1) of the section, list or article table; -1 when the signature is wrong
// or n lies outside the table.
std::int32_t SectionOffset(std::uint16_t n);
std::int32_t ListOffset(std::uint16_t n);
std::int32_t ArticleOffset(std::uint16_t n);
// The section number that cover entry k (0 to 3) opens; 0xFFFF when the signature is wrong or k
// is no cover entry.
std::uint16_t CoverTarget(std::uint16_t k);

inline constexpr std::int32_t kNoOffset = -1;
inline constexpr std::uint16_t kNoTarget = 0xFFFF;

}  // namespace zemrak
