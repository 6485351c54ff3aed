/*
 * Opens a data file and reads its parts by offset: Open parses the header and then the tables it
 * describes, and the readers reach the bytes through From. The object holds only a view, so the
 * caller's bytes must outlive it.
 */
#include "issue_build/issue_file.h"

#include <algorithm>
#include <memory>

#include "runtime/program_exit.h"

namespace zemrak {

std::optional<IssueFile> IssueFile::Open(std::span<const std::uint8_t> file) {
  if (file.size() < DataFileHeader::kBytes) return std::nullopt;
  IssueFile issue;
  issue.file_ = file;
  issue.header_ = DataFileHeader::Parse(file.first<DataFileHeader::kBytes>());
  auto tables = OffsetTables::Parse(issue.header_, file);
  if (!tables) return std::nullopt;
  issue.tables_ = std::move(*tables);
  return issue;
}

std::span<const std::uint8_t> IssueFile::From(std::int64_t offset) const {
  if (offset < 0 || offset > static_cast<std::int64_t>(file_.size())) return {};
  return file_.subspan(static_cast<std::size_t>(offset));
}

// Stricter than From, which gives an empty span for an offset at or past the end; here that is a
// damaged file.
SectionBlock IssueFile::SectionAt(std::int64_t offset) const {
  if (offset < 0 || offset >= static_cast<std::int64_t>(file_.size())) FailDamagedDataFile();
  return SectionBlock::Parse(From(offset));
}

namespace {
// Thrown by the output callback to stop Explode midway; ResourceAt catches it.
struct OutputFull {};
}  // namespace

DecodedResource IssueFile::ResourceAt(std::int64_t offset) const {
  DecodedResource result;
  const auto input_bytes = From(offset);
  std::size_t read = 0;
  auto work = std::make_unique<ExplodeWorkArea>();
  try {
    result.Status = Explode(
        [&](std::span<std::uint8_t> buffer) {
          // Gives 0 once the input is used up, and at once for an offset outside the file.
          const std::size_t n = std::min(buffer.size(), input_bytes.size() - read);
          std::copy_n(input_bytes.begin() + static_cast<std::ptrdiff_t>(read), n, buffer.begin());
          read += n;
          return n;
        },
        [&](std::span<const std::uint8_t> block) {
          // Tested before the insert, so Bytes stays within the limit and keeps what was decoded
          // so far.
          if (result.Bytes.size() + block.size() > kMaxResourceBytes) throw OutputFull{};
          result.Bytes.insert(result.Bytes.end(), block.begin(), block.end());
        },
        *work);
  } catch (const OutputFull&) {
    result.TooLarge = true;
  }
  return result;
}

std::string PartName(const char* kind, std::size_t number, std::size_t count) {
  std::string digits = std::to_string(number);
  // Number 7 of 12 gives "007", of 1200 "0007".
  const std::size_t width = std::max<std::size_t>(3, std::to_string(count).size());
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return std::string(kind) + "-" + digits;
}

}  // namespace zemrak
