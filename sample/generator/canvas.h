// An 8-bit picture being painted by the sample's artwork generator: palette indices of the
// sample palette, with the few painting operations the artwork needs (dithered gradients, bevels,
// polygons, ellipses, the reader's 8 x 16 font scaled up and slanted).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "format/indexed_picture_record.h"
#include "palette.h"

namespace zemrak::sample {

// Chooses a colour for a pixel at (x, y) of the canvas.
using Ink = std::function<std::uint8_t(int x, int y)>;

// Solid ink.
Ink Solid(std::uint8_t index);
// A ramp shade between level0 at y0 and level1 at y1, ordered-dithered between neighbouring
// shades so that the gradient shows no bands.
Ink VerticalRamp(Ramp ramp, int y0, double level0, int y1, double level1);
Ink HorizontalRamp(Ramp ramp, int x0, double level0, int x1, double level1);
// A shade of the ramp at a fractional level, dithered by position.
std::uint8_t DitheredShade(Ramp ramp, double level, int x, int y);

class Canvas {
 public:
  Canvas(int width, int height, std::uint8_t fill = kBlack);

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint8_t Get(int x, int y) const;
  // Points outside the canvas are ignored by every painting operation.
  void Set(int x, int y, std::uint8_t index);

  // Rectangles are given as left, top, right, bottom, the right and bottom edges exclusive.
  void FillRect(int x0, int y0, int x1, int y1, const Ink& ink);
  // A raised (or, with sunken, pressed) bevel of `depth` pixels inside the rectangle's edge.
  void Bevel(int x0, int y0, int x1, int y1, int depth, std::uint8_t light, std::uint8_t dark,
             bool sunken = false);
  void FillPolygon(const std::vector<std::pair<double, double>>& points, const Ink& ink);
  void FillEllipse(double cx, double cy, double rx, double ry, const Ink& ink);
  void Line(int x0, int y0, int x1, int y1, std::uint8_t index);

  // Draws UTF-8 text in the reader's font (its glyphs for the CP866 codes), each glyph pixel
  // scale_x by scale_y, the first glyph's top-left corner at (x, y). Every column x' of the
  // result is moved down by slant(x'), which slants the text. Returns the width drawn.
  int Text(int x, int y, const std::string& utf8, int scale_x, int scale_y, const Ink& ink,
           const std::function<int(int)>& slant = nullptr);
  static int TextWidth(const std::string& utf8, int scale_x);

  // Copies another canvas with its top-left corner at (x, y); index 0 of the source is skipped
  // when transparent.
  void Blit(const Canvas& source, int x, int y, bool transparent = true);
  // Turns every pixel for which keep(x, y) is false into index 0.
  void Mask(const std::function<bool(int x, int y)>& keep);
  Canvas Crop(int x, int y, int width, int height) const;

  IndexedPictureRecord ToRecord() const;

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

// The CP866 bytes of a UTF-8 text, as the reader's font draws them; throws on a character the
// font lacks.
std::string FontText(const std::string& utf8);

}  // namespace zemrak::sample
