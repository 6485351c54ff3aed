// The issue compiler behind zemrak-make: reads an issue's sources (the manifest issue.toml,
// sections, articles, lists, pictures, animations and music) and builds the data file from them.
// The source format is described in docs/issue-sources.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "issue_build/issue_manifest.h"
#include "issue_build/source_error.h"

namespace zemrak {

struct CompiledIssue {
  std::vector<std::uint8_t> DataFile;
  std::optional<std::vector<std::uint8_t>> Music;  // the module, when the sources name one
  std::vector<SourceWarning> Warnings;
};

// Builds the issue, the same bytes for the same sources. Every mistake in the sources throws a
// SourceError that names the file and line.
CompiledIssue CompileIssue(const std::filesystem::path& source_dir);

}  // namespace zemrak
