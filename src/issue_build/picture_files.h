// Pictures and animations on disk for the issue tools: PNG and animated GIF files read into
// 256-colour pictures (truecolour quantised with libimagequant), and written back out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "format/indexed_picture_record.h"

namespace zemrak {

// How the reader draws a picture, which decides what becomes of transparency.
enum class PictureRole {
  Opaque,             // drawn as it is: transparency is ignored
  TransparentPixel0,  // hi-colour value 0 is transparent: any colour whose 8-bit channels are
                      // all below 8 converts to it
  TransparentIndex0,  // palette index 0 is transparent, whatever its colour
};

// Reads a PNG. A palette PNG gives its indices and palette as they are. A truecolour or grey PNG
// is quantised to 256 colours; in the two transparent roles its transparent pixels (alpha below
// 128) become index 0, coloured black, the other pixels get indices 1 to 255, and in the
// TransparentPixel0 role no opaque colour is left that would convert to the transparent value.
// Throws SourceError naming `shown_name` for unreadable files.
IndexedPictureRecord ReadPicturePng(const std::filesystem::path& path, PictureRole role,
                                    const std::string& shown_name);

// The frame delay recorded for numbered PNG frames (the reader itself paces the animations).
inline constexpr std::uint32_t kDefaultFrameDelayMs = 50;

// Reads animation frames: an animated GIF (frames composed on its canvas, each with its own or
// the global colour table) or a folder of numbered PNG frames (truecolour frames quantised to one
// shared palette). speed_ms receives the first frame's delay (GIF) or kDefaultFrameDelayMs.
std::vector<IndexedPictureRecord> ReadAnimationFrames(const std::filesystem::path& path,
                                                      const std::string& shown_name,
                                                      std::uint32_t& speed_ms);

// Writes a palette PNG; in the TransparentIndex0 role index 0 is marked transparent.
void WritePalettePng(const std::filesystem::path& path, const IndexedPictureRecord& picture,
                     PictureRole role);
// Writes an animated GIF that loops, each frame with its own colour table where the palette
// changes, so that ReadAnimationFrames gives the same frames back.
void WriteAnimationGif(const std::filesystem::path& path,
                       const std::vector<IndexedPictureRecord>& frames, std::uint32_t speed_ms);

}  // namespace zemrak
