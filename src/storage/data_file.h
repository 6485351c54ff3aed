// The data file "zemrak6.dat" on disk: the start-up check, the one header record the
// reader keeps, and the lookups that turn a section, list, article or cover entry number into a
// file offset. Every operation opens the file read-only, reads what it needs and closes it again.
#pragma once

#include <cstdint>

#include "format/data_file_header.h"
#include "format/file_names.h"

namespace zemrak {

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

inline constexpr std::uint16_t kNoTarget = 0xFFFF;

}  // namespace zemrak
