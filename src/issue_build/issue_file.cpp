/*
 * Gives access to a data file held in memory, addressing its parts by byte offset. Open parses the
 * header and offset tables first, and the other methods work on that view. ResourceAt decodes a
 * stream with the whole rest of the file as input, while StoredBytes works out how much room the
 * layout leaves for a part. FitOfStream compares the two to tell whether a stream overruns its
 * room or leaves some of it unused.
 */
#include "issue_build/issue_file.h"

#include <algorithm>
#include <memory>

#include "runtime/program_exit.h"

namespace zemrak {

std::optional<IssueFile> IssueFile::Open(std::span<const std::uint8_t> file) {
  // The size test must come first, as first<kBytes>() requires that many bytes. The issue keeps a
  // view, not a copy, so the caller's bytes must outlive it.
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
  // An offset equal to the file's size is allowed: in a 100-byte file 99 gives one byte and 100
  // none.
  if (offset < 0 || offset > static_cast<std::int64_t>(file_.size())) return {};
  return file_.subspan(static_cast<std::size_t>(offset));
}

SectionBlock IssueFile::SectionAt(std::int64_t offset) const {
  if (offset < 0 || offset >= static_cast<std::int64_t>(file_.size())) FailDamagedDataFile();
  return SectionBlock::Parse(From(offset));
}

namespace {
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
          const std::size_t n = std::min(buffer.size(), input_bytes.size() - read);
          std::copy_n(input_bytes.begin() + static_cast<std::ptrdiff_t>(read), n, buffer.begin());
          read += n;
          return n;
        },
        [&](std::span<const std::uint8_t> block) {
          // Tested before the append, so Bytes never grows past the limit, though it may reach it
          // exactly.
          if (result.Bytes.size() + block.size() > kMaxResourceBytes) throw OutputFull{};
          result.Bytes.insert(result.Bytes.end(), block.begin(), block.end());
        },
        *work);
  } catch (const OutputFull&) {
    // The throw skipped the assignment to Status, which still says Done; only this flag makes Ok()
    // false.
    result.TooLarge = true;
  }
  return result;
}

std::int64_t IssueFile::StoredBytes(std::int64_t offset) const {
  if (known_offsets_.empty()) {
    const DataFileHeader& h = header_;
    known_offsets_ = {h.CoverBlockOffset, h.BackgroundPicture, h.ListBackground, h.ExitAnimation,
                      h.InfoAnimation,    h.InfoPicture,       h.CoverPicture1,  h.CoverPicture2,
                      h.CoverPicture3,    h.CoverPicture4,     h.ArticleBackdrop, h.TitlePicture,
                      static_cast<std::int64_t>(file_.size())};
    for (const auto* table : {&tables_.Sections, &tables_.Lists, &tables_.Articles}) {
      known_offsets_.insert(known_offsets_.end(), table->begin(), table->end());
    }
    std::sort(known_offsets_.begin(), known_offsets_.end());
  }
  // Strictly greater, so parts sharing an offset still get their full room: with 100, 100 and 250
  // known, offset 100 gives 150.
  const auto next = std::upper_bound(known_offsets_.begin(), known_offsets_.end(), offset);
  return offset < 0 || next == known_offsets_.end() ? 0 : *next - offset;
}

IssueFile::StreamFit IssueFile::FitOfStream(std::int64_t offset) const {
  StreamFit fit;
  fit.StoredBytes = StoredBytes(offset);
  if (fit.StoredBytes == 0) return fit;
  const auto stored = From(offset).first(static_cast<std::size_t>(fit.StoredBytes));
  // The stored bytes one at a time: what the decoder has asked for when it stops is then at
  // most the few bytes its bit buffer reads ahead beyond its end code.
  std::size_t read = 0;
  auto work = std::make_unique<ExplodeWorkArea>();
  std::size_t decoded = 0;
  try {
    const ExplodeStatus status = Explode(
        [&](std::span<std::uint8_t> buffer) {
          if (read == stored.size() || buffer.empty()) return std::size_t{0};
          buffer[0] = stored[read++];
          return std::size_t{1};
        },
        [&](std::span<const std::uint8_t> block) {
          decoded += block.size();
          if (decoded > kMaxResourceBytes) throw OutputFull{};
        },
        *work);
    // The stream lacks its end code within its own bytes but decodes once ResourceAt lets it read
    // on towards the file's end.
    fit.RunsPast = status == ExplodeStatus::TruncatedInput && ResourceAt(offset).Ok();
    if (status == ExplodeStatus::Done && read < stored.size()) {
      // Bytes after the end that hold a stream of their own are a resource the file no longer
      // names (one replaced by a copy elsewhere), not part of this stream.
      bool another_stream = false;
      constexpr std::size_t kReadAhead = 8;
      // The decoder may have read ahead of its end code, so a following stream can start a little
      // before read: with 50 bytes read, offsets 42 to 50 are tried.
      for (std::size_t at = read > kReadAhead ? read - kReadAhead : 0; at <= read; ++at) {
        another_stream = another_stream || ResourceAt(offset + static_cast<std::int64_t>(at)).Ok();
      }
      // Bytes read ahead count as used, which makes this a lower bound: 200 stored and 150 read
      // give 50.
      if (!another_stream) fit.UnusedBytes = static_cast<std::int64_t>(stored.size() - read);
    }
  } catch (const OutputFull&) {
  }
  return fit;
}

std::string PartName(const char* kind, std::size_t number, std::size_t count) {
  std::string digits = std::to_string(number);
  // At least three digits, more when the count has more: 7 of 12 becomes 007, 7 of 1500 becomes
  // 0007.
  const std::size_t width = std::max<std::size_t>(3, std::to_string(count).size());
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return std::string(kind) + "-" + digits;
}

}  // namespace zemrak
