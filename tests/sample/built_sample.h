// The sample issue as the build made it (build/.../issue/zemrak6.dat and zemrak6.s3m), read once
// and taken apart with the reader's record types, for the tests that check what it holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "format/article_format.h"
#include "format/indexed_picture_record.h"
#include "format/list_resource.h"
#include "format/section_block.h"
#include "issue_build/issue_file.h"

namespace zemrak::test_support {

std::filesystem::path SampleIssueDir();    // where the build puts the issue
std::filesystem::path SampleSourcesDir();  // where the build assembles its sources

struct BuiltSample {
  std::string error;  // why the sample could not be read; empty when it was
  std::vector<std::uint8_t> data_file;
  std::vector<std::uint8_t> music;
  DataFileHeader header;
  SectionBlock cover;
  std::map<std::uint16_t, SectionBlock> sections;   // by table number
  std::map<std::uint16_t, StoredArticle> articles;  // by table number
  std::map<std::uint16_t, ListResource> lists;      // by table number

  IssueFile File() const { return *IssueFile::Open(data_file); }
  // A compressed picture of the header, decompressed.
  IndexedPictureRecord Picture(std::int32_t offset) const;
};

// Read on first use; check `error` before anything else.
const BuiltSample& TheBuiltSample();

}  // namespace zemrak::test_support
