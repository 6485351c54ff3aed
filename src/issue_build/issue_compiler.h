// The issue compiler behind zemrak-make: reads an issue's sources (the manifest issue.toml,
// sections, articles, lists, pictures, animations and music) and builds the data file from them.
// The source format is described in docs/issue-sources.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zemrak {

inline constexpr char kManifestName[] = "issue.toml";
inline constexpr char kMusicFileName[] = "zemrak6.s3m";

// The end offsets the two animated items pass to their decoder.
inline constexpr std::int32_t kExitAnimationEndOffset = 145000;
inline constexpr std::int32_t kInfoAnimationEndOffset = 30000;
inline constexpr std::size_t kExitAnimationMinFrames = 16;
inline constexpr std::size_t kInfoAnimationMinFrames = 10;
inline constexpr std::size_t kAnimationMaxFrames = 100;
inline constexpr std::uint16_t kAnimationMinWidth = 200;
inline constexpr std::uint16_t kAnimationMinHeight = 160;
inline constexpr std::size_t kMaxSectionEntries = 400;
inline constexpr int kArticleColumns = 80;
inline constexpr int kInfoArticleColumns = 30;

struct CompiledIssue {
  std::vector<std::uint8_t> DataFile;
  std::optional<std::vector<std::uint8_t>> Music;  // the module, when the sources name one
};

// Builds the issue, the same bytes for the same sources. Every mistake in the sources throws a
// SourceError that names the file and line.
CompiledIssue CompileIssue(const std::filesystem::path& source_dir);

// Whether libopenmpt reads the bytes as an S3M module; otherwise why not.
std::optional<std::string> CheckS3mModule(const std::vector<std::uint8_t>& module);

}  // namespace zemrak
