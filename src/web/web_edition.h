// The web edition of an issue: a static website that any browser reads from the folder it lies in
// (also from file://), drawn as the reader draws its screens: the cover with its four entries and
// two animated items, the contents lists, every article and the information article in the
// reader's 8 x 16 glyphs as a web font, the charts, a search over every article's text, and the
// music as Ogg Vorbis.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zemrak {

class RepairList;

// Writes the site into `folder` (a tool's staging folder: see OutputFolder). Where the file is
// damaged, the site shows it as far as it reads, and each part shown otherwise than it is stored,
// or left out, goes into `repairs` with what stands in for it. Throws std::runtime_error when the
// file is not a data file at all (before anything is written) or a file cannot be written.
void WriteWebEdition(std::span<const std::uint8_t> file,
                     const std::optional<std::vector<std::uint8_t>>& music,
                     const std::filesystem::path& folder, RepairList& repairs);

}  // namespace zemrak
