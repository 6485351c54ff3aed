// The data file laid out from an issue's compiled parts, in the order the reader finds them
// best: the section blocks, the cover block, the header's pictures, the lists, the articles and
// the two animations (the cover block last instead when it is cut short). Lists may chart sizes
// of the issue itself, their own included, so the file is laid out until they settle.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "issue_build/issue_manifest.h"
#include "issue_build/issue_names.h"
#include "issue_build/list_compiler.h"

namespace zemrak {

// Resources by the name of their file: a name that shares another's file has none of its own.
using ResourcesByName = std::map<std::string, std::vector<std::uint8_t>>;

struct IssueParts {
  std::int32_t InfoArticle = 0;  // the header's field: the article's number in its low word
  ResourcesByName Sections;             // the blocks, stored uncompressed
  ResourcesByName Articles;             // compressed
  ResourcesByName Lists;                // serialised, compiled with the sizes not known yet
  const CoverSource* Cover = nullptr;
  std::vector<HeaderPicture> Pictures;  // compressed
  const IssueAnimations* Animations = nullptr;
};

// A list serialised with the computed values of `sizes`.
using ListCompiler = std::function<std::vector<std::uint8_t>(const std::string& name,
                                                             const IssueSizes& sizes)>;

// The data file's bytes; a mistake when the lists do not settle.
std::vector<std::uint8_t> LayOutIssue(const IssueNames& names, IssueParts parts,
                                      const ListCompiler& compile_list);

}  // namespace zemrak
