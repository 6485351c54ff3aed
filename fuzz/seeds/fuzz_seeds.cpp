// zemrak_fuzz_seeds OUT_DIR [SAMPLE_DATA_FILE [DATA_FILE...]]: writes the seed corpora of the fuzz
// targets, one folder each under OUT_DIR, from the bundled sample's data file, any others given
// and the test suite's fixture issue: whole data
// files, their compressed streams, decompressed records and section blocks, pictures and the
// animations in the forms the targets take them. The folders are emptied first.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "format/byte_reader.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/issue_file.h"
#include "issue_build/issue_fixture.h"

namespace fs = std::filesystem;
using namespace zemrak;

namespace {

class Corpora {
 public:
  explicit Corpora(fs::path root) : root_(std::move(root)) {
    for (const char* target : kTargets) {
      fs::remove_all(root_ / target);
      fs::create_directories(root_ / target);
    }
  }

  void Add(const char* target, const std::string& name, std::span<const std::uint8_t> bytes) {
    // Parts that several table entries share are written once.
    if (!written_.insert({target, std::vector<std::uint8_t>(bytes.begin(), bytes.end())}).second) {
      return;
    }
    std::ofstream out(root_ / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (root_ / target / name).string());
  }

  static constexpr const char* kTargets[] = {"data_file_check", "extract", "explode", "flic",
                                             "implode",         "picture", "reader",  "records"};

 private:
  fs::path root_;
  std::set<std::pair<std::string, std::vector<std::uint8_t>>> written_;
};

std::vector<std::uint8_t> Prefixed(std::uint8_t first, std::span<const std::uint8_t> rest) {
  std::vector<std::uint8_t> out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Walks through an issue in the reader fuzzer's steps (op, a, b; see reader_fuzzer.cpp): by keys
// into a section, an article, a link, the information panel and out; by the pointer over the
// cover's entries and clicks; and none at all (the title, then the window closes).
const std::vector<std::vector<std::uint8_t>> kReaderWalks = {
    {13, 0x20, 2, 0, 0x50, 0, 0, 0x50, 0, 0, 0x30, 9, 0, 0x10, 3,  0, 0x10, 0, 0, 0x30, 1,
     0,  0x20, 1, 0, 0x20, 5, 0, 0x10, 0, 0, 0x50, 1, 0, 0x20, 12, 0, 0x50, 1, 0},
    {8,    0x20, 2,   0,    0x29, 100, 70,   0x0A, 0,   0,    0x51, 2, 0,
     0x29, 200,  130, 0x0A, 1,    0,   0x59, 170,  190, 0x0A, 0,    0},
    {0},
};

void AddIssue(Corpora& corpora, const std::string& name, const std::vector<std::uint8_t>& file) {
  corpora.Add("data_file_check", name, file);
  corpora.Add("extract", name, file);
  for (std::size_t i = 0; i < kReaderWalks.size(); ++i) {
    std::vector<std::uint8_t> seed = kReaderWalks[i];
    seed.insert(seed.end(), file.begin(), file.end());
    corpora.Add("reader", name + "-walk" + std::to_string(i + 1), seed);
  }
  const auto opened = IssueFile::Open(file);
  if (!opened) return;
  const IssueFile& issue = *opened;
  const DataFileHeader& h = issue.Header();

  // A stream ends where the next part begins.
  std::vector<std::int64_t> starts = {static_cast<std::int64_t>(file.size()), h.CoverBlockOffset,
                                      h.ExitAnimation, h.InfoAnimation};
  std::vector<std::pair<std::string, std::int64_t>> streams = {
      {"title", h.TitlePicture},
      {"cover", h.BackgroundPicture},
      {"list-background", h.ListBackground},
      {"info-panel", h.InfoPicture},
      {"article-backdrop", h.ArticleBackdrop}};
  for (int k = 0; k < 4; ++k)
    streams.emplace_back("cover-" + std::to_string(k + 1), h.CoverPicture(k));
  const std::size_t pictures = streams.size();
  for (unsigned n = 1; n <= h.ListCount; ++n)
    streams.emplace_back(PartName("list", n, h.ListCount), issue.ListOffset(n));
  for (unsigned n = 1; n <= h.ArticleCount; ++n)
    streams.emplace_back(PartName("article", n, h.ArticleCount), issue.ArticleOffset(n));
  for (unsigned n = 1; n <= h.SectionCount; ++n) starts.push_back(issue.SectionOffset(n));
  for (const auto& [part, offset] : streams) starts.push_back(offset);
  std::sort(starts.begin(), starts.end());

  for (std::size_t i = 0; i < streams.size(); ++i) {
    const auto& [part, offset] = streams[i];
    const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
    if (offset < 0 || next == starts.end()) continue;
    const auto stream = issue.From(offset).first(static_cast<std::size_t>(*next - offset));
    corpora.Add("explode", name + "-" + part, stream);
    const DecodedResource resource = issue.ResourceAt(offset);
    if (!resource.Ok()) continue;
    // The implode target: the resource as it is stored, in binary and in ASCII mode with the
    // dictionary size of its stream (header byte 1: 4, 5, 6 for 1, 2, 4 KB).
    if (resource.Bytes.size() <= 64 * 1024 && stream.size() > 1) {
      const auto dictionary = static_cast<std::uint8_t>((stream[1] + 2) % 3 << 1);
      corpora.Add("implode", name + "-" + part + "-binary", Prefixed(dictionary, resource.Bytes));
      corpora.Add("implode", name + "-" + part + "-ascii",
                  Prefixed(dictionary | 1, resource.Bytes));
    }
    if (i < pictures) {
      // The picture target takes a data file whose stream at offset 0 is the picture (even first
      // byte) or a decompressed picture (odd first byte). Full-screen ones are left to the
      // whole files: a seed of 300 KB slows every mutation.
      if (resource.Bytes.size() > 64 * 1024) continue;
      corpora.Add("picture", name + "-" + part + "-stream", Prefixed(0, stream));
      corpora.Add("picture", name + "-" + part + "-decoded", Prefixed(1, resource.Bytes));
      corpora.Add("records", name + "-" + part, resource.Bytes);
    } else {
      corpora.Add("records", name + "-" + part, resource.Bytes);
    }
  }
  for (unsigned n = 1; n <= h.SectionCount; ++n) {
    const std::int64_t offset = issue.SectionOffset(n);
    const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
    if (offset < 0 || next == starts.end()) continue;
    corpora.Add("records", name + "-" + PartName("section", n, h.SectionCount),
                issue.From(offset).first(static_cast<std::size_t>(*next - offset)));
  }
  // The FLIC target: the end offset counted from the animation's start (negative when the
  // animation lies beyond it, as the information item's does), then the animation up to the
  // next part.
  const auto animation = [&](const char* part, std::int64_t offset, std::int32_t end_offset) {
    const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
    if (offset < 0 || next == starts.end()) return;
    std::vector<std::uint8_t> seed;
    ByteWriter(seed).I32(static_cast<std::int32_t>(end_offset - offset));
    const auto flic = issue.From(offset).first(static_cast<std::size_t>(*next - offset));
    seed.insert(seed.end(), flic.begin(), flic.end());
    corpora.Add("flic", name + "-" + part, seed);
  };
  animation("exit", h.ExitAnimation, kExitAnimationEndOffset);
  animation("info", h.InfoAnimation, kInfoAnimationEndOffset);
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: zemrak_fuzz_seeds OUT_DIR [SAMPLE_DATA_FILE [DATA_FILE...]]\n";
    return 2;
  }
  try {
    const fs::path out = argv[1];
    Corpora corpora(out);
    for (int i = 2; i < argc; ++i) {
      AddIssue(corpora, i == 2 ? "sample" : "file-" + std::to_string(i - 2), ReadFile(argv[i]));
    }
    const fs::path fixture = out / "fixture-sources";
    fs::remove_all(fixture);
    test_support::WriteFixtureSources(fixture);
    AddIssue(corpora, "fixture", CompileIssue(fixture).DataFile);
    fs::remove_all(fixture);
  } catch (const std::exception& e) {
    std::cerr << "zemrak_fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
