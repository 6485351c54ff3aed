// The sample issue's artwork, painted by code: the title picture, the cover with its four slanted
// menu entries and their highlights, the list background, the information panel, the article
// backdrop, the article pictures, and the frames of the exit and information animations.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "canvas.h"

namespace zemrak::sample {

// Where the cover draws the highlight picture of each entry (its top-left corner), and the slope
// of the entries' hit strips: they rise 11 pixels per 128 to the right (5 degrees), measured
// from the screen's left edge.
inline constexpr std::array<std::pair<int, int>, 4> kCoverEntryCorners = {
    {{159, 131}, {135, 161}, {157, 203}, {109, 239}}};
inline constexpr int kCoverEntryWidth = 280;
inline constexpr int kCoverEntryHeight = 70;
// The cover's hit strips leave out the top 40 rows of an entry's box.
inline constexpr int kCoverStripTop = 40;
// The vertical shift of the hit strips at screen column x.
inline int CoverSlant(int x) { return (x * -11) / 128; }

struct SamplePicture {
  std::string path;  // relative to the source folder
  Canvas canvas;
  bool transparent_index0;  // an article picture: index 0 is transparent whatever its colour
};

struct SampleArtwork {
  std::vector<SamplePicture> pictures;
  std::vector<Canvas> exit_frames;  // 16 frames: 1 to 13 open the exit, 13 to 16 leave
  std::vector<Canvas> info_frames;  // 14 frames: the item loops through 1 to 12
};

SampleArtwork PaintArtwork();

// The program's icon at its largest size: the title's first letter over the title's sky and floor.
inline constexpr int kIconArtworkSize = 256;
Canvas IconArtwork();

// Writes every picture as a palette PNG and the animations as numbered PNG frames
// (animations/exit/01.png ..., animations/info/01.png ...) under dir.
void WriteArtwork(const SampleArtwork& artwork, const std::filesystem::path& dir);

}  // namespace zemrak::sample
