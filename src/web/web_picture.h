// Pictures of the web edition: hi-colour images composed as the reader composes its screen (the
// same conversion of 256-colour pictures, the same darkening and overlays), written as PNG files,
// and the animations' frames written as GIF files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "format/indexed_picture_record.h"

namespace zemrak {

// The reader's conversion of one palette colour into its 0RRRRRGGGGGBBBBB pixel.
std::uint16_t HiColourOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// A pixel's five-bit channel widened to eight bits, as the reader's screen captures widen it.
std::uint8_t Widen(unsigned channel5);
// "#rrggbb" of a pixel.
std::string CssColour(std::uint16_t pixel);

struct HiColourImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint16_t> Pixels;  // row by row
  // One byte a pixel, 0 where the picture lets what lies below show; empty for an opaque picture.
  std::vector<std::uint8_t> Opaque;

  HiColourImage() = default;
  HiColourImage(int width, int height, std::uint16_t fill = 0);
  std::uint16_t& At(int x, int y) { return Pixels[std::size_t(y) * Width + x]; }
  std::uint16_t At(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }

  // The whole picture converted; opaque.
  static HiColourImage From(const IndexedPictureRecord& picture);
  // Converted, with palette index 0 letting what lies below show.
  static HiColourImage FromIndex0Transparent(const IndexedPictureRecord& picture);
  // Marks the pixels of value 0 as letting what lies below show (the reader's transparent copy).
  void ZeroTransparent();

  // The part of the picture at (x, y) of size w x h; parts outside the picture are 0.
  HiColourImage Region(int x, int y, int w, int h) const;
  // Every channel halved, as the reader darkens its backgrounds.
  HiColourImage Darkened() const;
  // The non-zero pixels of `over` laid onto this picture with its top-left corner at (x, y).
  void OverlayNonZero(const HiColourImage& over, int x, int y);
  // `over` copied at (x, y) whole (every pixel, 0 included).
  void Put(const HiColourImage& over, int x, int y);
  void Fill(int x, int y, int w, int h, std::uint16_t pixel);
};

// Writes a truecolour PNG (with an alpha channel when the picture has transparent pixels).
void WritePicturePng(const std::filesystem::path& path, const HiColourImage& picture);

// Writes 256-colour frames as a GIF: each frame with its palette converted as the reader
// converts it, the palette entries that convert to 0 transparent (one index stands for them all),
// `delay_cs` hundredths of a second each, played once or looping for ever.
void WriteFramesGif(const std::filesystem::path& path, std::span<const IndexedPictureRecord> frames,
                    int delay_cs, bool loop);

}  // namespace zemrak
