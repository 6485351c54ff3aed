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
#include <stdexcept>
#include <string>
#include <vector>

namespace zemrak {

// The output folder exists and holds something.
struct OutputFolderNotEmpty : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes the site into out_dir, which must be missing or empty (else OutputFolderNotEmpty, and
// nothing is written). The site appears whole or not at all: it is written beside out_dir and
// renamed. Returns the repairs: every part of a damaged file shown otherwise than it is stored or
// left out, with what stands in for it. Throws std::runtime_error when the file is not a data file
// at all or the site cannot be written.
std::vector<std::string> WriteWebEdition(std::span<const std::uint8_t> file,
                                         const std::optional<std::vector<std::uint8_t>>& music,
                                         const std::filesystem::path& out_dir);

}  // namespace zemrak
