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

class RepairList;

// Why the file cannot be written out as sources that build, whatever stands in for its damaged
// parts; nothing when it can.
std::optional<std::string> ExtractRefusal(std::span<const std::uint8_t> file);

// Returns the notes: parts that cannot be said exactly in the source format or could not be
// read. Where damage forces a stand-in (a picture, frames, a count the reader takes) so that the
// sources build, the stand-in is listed in `repairs` (without a list, among the notes). Throws
// std::runtime_error when ExtractRefusal refuses the file or a file cannot be written.
std::vector<std::string> ExtractIssue(std::span<const std::uint8_t> file,
                                      const std::optional<std::vector<std::uint8_t>>& music,
                                      const std::filesystem::path& out_dir,
                                      RepairList* repairs = nullptr);

}  // namespace zemrak
