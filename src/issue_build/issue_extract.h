// Writes a data file back out as issue sources in the zemrak-make format: the manifest, sections,
// articles, lists, pictures as PNG, animations as GIF and the music, so that zemrak-make builds
// a data file of the same structures and decompressed resources.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zemrak {

// Returns the warnings: parts that cannot be said exactly in the source format or could not be
// read. Throws std::runtime_error when the file is not a data file at all or a file cannot be
// written.
std::vector<std::string> ExtractIssue(std::span<const std::uint8_t> file,
                                      const std::optional<std::vector<std::uint8_t>>& music,
                                      const std::filesystem::path& out_dir);

}  // namespace zemrak
