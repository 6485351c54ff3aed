/*
 * Reads the built issue from disk once and shares it with the tests. Load parses the tables,
 * sections, articles and lists up front, while Picture decodes a picture on each call. Failures
 * inside Load travel as exceptions and end up as text in the error field.
 */
#include "sample/built_sample.h"

#include <stdexcept>

#include "support/temp_dir.h"

namespace zemrak::test_support {

std::filesystem::path SampleIssueDir() { return std::filesystem::path(ZEMRAK_TOOLS_DIR) / "issue"; }
std::filesystem::path SampleSourcesDir() {
  return std::filesystem::path(ZEMRAK_TOOLS_DIR) / "sample-sources";
}

// Throws on a bad picture, naming its offset. It reopens data_file through File(), so error must
// be checked first: a failed sample holds no data.
IndexedPictureRecord BuiltSample::Picture(std::int32_t offset) const {
  const DecodedResource resource = File().ResourceAt(offset);
  if (!resource.Ok())
    throw std::runtime_error("picture at " + std::to_string(offset) + " does not decode");
  const auto picture = IndexedPictureRecord::Parse(resource.Bytes);
  if (!picture) throw std::runtime_error("picture at " + std::to_string(offset) + " is cut short");
  return *picture;
}

namespace {

BuiltSample Load() {
  BuiltSample s;
  s.data_file = ReadFileBytes(SampleIssueDir() / "zemrak6.dat");
  s.music = ReadFileBytes(SampleIssueDir() / "zemrak6.s3m");
  const auto file = IssueFile::Open(s.data_file);
  if (!file) throw std::runtime_error("the sample's data file is shorter than its tables");
  s.header = file->Header();
  s.cover = file->SectionAt(s.header.CoverBlockOffset);
  // Table numbers start at 1. Section blocks are read directly, whereas articles and lists go
  // through ResourceAt and must decode before parsing.
  for (std::uint16_t n = 1; n <= s.header.SectionCount; ++n)
    s.sections[n] = file->SectionAt(file->SectionOffset(n));
  for (std::uint16_t n = 1; n <= s.header.ArticleCount; ++n) {
    const DecodedResource r = file->ResourceAt(file->ArticleOffset(n));
    if (!r.Ok()) throw std::runtime_error("article " + std::to_string(n) + " does not decode");
    s.articles[n] = StoredArticle::Parse(r.Bytes);
  }
  for (std::uint16_t n = 1; n <= s.header.ListCount; ++n) {
    const DecodedResource r = file->ResourceAt(file->ListOffset(n));
    if (!r.Ok()) throw std::runtime_error("list " + std::to_string(n) + " does not decode");
    s.lists[n] = ListResource::Parse(r.Bytes);
  }
  return s;
}

}  // namespace

const BuiltSample& TheBuiltSample() {
  // The static is initialised once, so a failed load is kept too and not retried. The object is
  // not deleted, which keeps references to it valid until the program ends.
  static const BuiltSample* sample = [] {
    try {
      return new BuiltSample(Load());
    } catch (const std::exception& e) {
      // A fresh object, so that tests do not see a half-filled sample.
      auto* failed = new BuiltSample();
      failed->error = std::string("cannot read the sample issue the build made: ") + e.what();
      return failed;
    }
  }();
  return *sample;
}

}  // namespace zemrak::test_support
