// A data file opened for the issue tools: the header, the three offset tables, and access to the
// section blocks, compressed resources and animations they point to, with every read checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/explode.h"
#include "format/data_file_header.h"
#include "format/section_block.h"

namespace zemrak {

// More than any resource the reader can hold; a stream that decodes to more is damaged.
inline constexpr std::size_t kMaxResourceBytes = 4u << 20;

struct DecodedResource {
  std::vector<std::uint8_t> Bytes;
  ExplodeStatus Status = ExplodeStatus::Done;
  bool TooLarge = false;  // stopped at kMaxResourceBytes
  bool Ok() const { return Status == ExplodeStatus::Done && !TooLarge; }
};

class IssueFile {
 public:
  // Nothing when the file is shorter than its header and tables.
  static std::optional<IssueFile> Open(std::span<const std::uint8_t> file);

  const DataFileHeader& Header() const { return header_; }
  std::span<const std::uint8_t> Bytes() const { return file_; }
  // Entry n (from 1) of each table.
  std::int32_t SectionOffset(std::uint16_t n) const { return tables_.Sections.at(n - 1); }
  std::int32_t ListOffset(std::uint16_t n) const { return tables_.Lists.at(n - 1); }
  std::int32_t ArticleOffset(std::uint16_t n) const { return tables_.Articles.at(n - 1); }

  // The bytes from offset to the end of the file; empty when the offset lies outside it.
  std::span<const std::uint8_t> From(std::int64_t offset) const;
  // A section block; a block that runs past the file is a damaged data file (ProgramExit).
  SectionBlock SectionAt(std::int64_t offset) const;
  // Decodes the compressed stream at offset.
  DecodedResource ResourceAt(std::int64_t offset) const;

  // The bytes stored for the part at offset: those up to the next offset the header or a table
  // names, or the file's end; 0 for an offset outside the file.
  std::int64_t StoredBytes(std::int64_t offset) const;
  // How the stream at offset lies in the bytes stored for it.
  struct StreamFit {
    std::int64_t StoredBytes = 0;
    bool RunsPast = false;         // its end code lies beyond them, in what comes next
    std::int64_t UnusedBytes = 0;  // at least this many of them follow its end code
  };
  StreamFit FitOfStream(std::int64_t offset) const;

 private:
  std::span<const std::uint8_t> file_;
  DataFileHeader header_;
  OffsetTables tables_;
  mutable std::vector<std::int64_t> known_offsets_;  // sorted, with the file's end
};

// The names the tools give the numbered parts of an issue: "article-007" and the like, padded so
// that their order is their number's.
std::string PartName(const char* kind, std::size_t number, std::size_t count);

}  // namespace zemrak
