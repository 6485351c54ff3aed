/*
 * Paints into a width by height array of palette indices, with no colour values until a canvas is
 * turned into a record. The shape fills and the text take an ink, a function called with canvas
 * coordinates for each pixel to be painted, so gradients and dither patterns line up between
 * neighbouring shapes. Painting goes through Set, which drops points outside the canvas; callers
 * can therefore let shapes and letters run over the edge. Text is first converted to one byte per
 * glyph, and a failed conversion throws.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "display/font.h"
#include "issue_build/issue_text.h"

namespace zemrak::sample {

namespace {

// The 4 x 4 ordered-dither thresholds, in [0, 1).
double Threshold(int x, int y) {
  // The added half keeps thresholds between 0.03125 and 0.96875, so a whole level never dithers.
  // At (1, 0) the entry 8 gives 8.5 / 16 = 0.53125.
  static constexpr int kBayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (kBayer[y & 3][x & 3] + 0.5) / 16.0;
}

}  // namespace

// Mixes the two nearest shades in proportion to the fraction. Level 10.25 exceeds the four lowest
// thresholds, so 4 pixels of each 4 x 4 block get shade 11 and the other 12 get shade 10. Shade
// clamps levels beyond either end of the ramp.
std::uint8_t DitheredShade(Ramp ramp, double level, int x, int y) {
  const double floor_level = std::floor(level);
  const int base = static_cast<int>(floor_level);
  return Shade(ramp, level - floor_level > Threshold(x, y) ? base + 1 : base);
}

Ink Solid(std::uint8_t index) {
  return [index](int, int) { return index; };
}

Ink VerticalRamp(Ramp ramp, int y0, double level0, int y1, double level1) {
  return [=](int x, int y) {
    // Equal ends would divide by zero, so they give level0 throughout. With levels 4 to 24 over
    // rows 100 to 200, row 150 gives 14; rows outside the span keep the nearer end's level.
    const double t = y1 == y0 ? 0 : std::clamp((y - y0) / double(y1 - y0), 0.0, 1.0);
    return DitheredShade(ramp, level0 + t * (level1 - level0), x, y);
  };
}

Ink HorizontalRamp(Ramp ramp, int x0, double level0, int x1, double level1) {
  return [=](int x, int y) {
    const double t = x1 == x0 ? 0 : std::clamp((x - x0) / double(x1 - x0), 0.0, 1.0);
    return DitheredShade(ramp, level0 + t * (level1 - level0), x, y);
  };
}

Canvas::Canvas(int width, int height, std::uint8_t fill)
    : width_(width), height_(height), pixels_(std::size_t(width) * height, fill) {}

// Outside points read as black, which lets Crop reach past the edge.
std::uint8_t Canvas::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
  return pixels_[std::size_t(y) * width_ + x];
}

void Canvas::Set(int x, int y, std::uint8_t index) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[std::size_t(y) * width_ + x] = index;
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, const Ink& ink) {
  // Clipping before the loops spares the ink calls for pixels off the canvas.
  for (int y = std::max(0, y0); y < std::min(height_, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) Set(x, y, ink(x, y));
  }
}

void Canvas::Bevel(int x0, int y0, int x1, int y1, int depth, std::uint8_t light, std::uint8_t dark,
                   bool sunken) {
  if (sunken) std::swap(light, dark);
  for (int d = 0; d < depth; ++d) {
    for (int x = x0 + d; x < x1 - d; ++x) {
      Set(x, y0 + d, light);
      Set(x, y1 - 1 - d, dark);
    }
    // The columns are drawn after the rows and so own the corners: top right ends dark, bottom
    // left light. A depth over half the rectangle does no harm, as the inner loops become empty.
    for (int y = y0 + d; y < y1 - d; ++y) {
      Set(x0 + d, y, light);
      Set(x1 - 1 - d, y, dark);
    }
  }
}

void Canvas::FillPolygon(const std::vector<std::pair<double, double>>& points, const Ink& ink) {
  if (points.size() < 3) return;
  double top = points[0].second, bottom = points[0].second;
  for (const auto& p : points) {
    top = std::min(top, p.second);
    bottom = std::max(bottom, p.second);
  }
  for (int y = std::max(0, int(std::floor(top)));
       y <= std::min(height_ - 1, int(std::ceil(bottom))); ++y) {
    // Each row is tested along its pixel centres.
    const double sy = y + 0.5;
    std::vector<double> crossings;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto& a = points[i];
      const auto& b = points[(i + 1) % points.size()];
      // The half-open test counts a vertex lying exactly on the scan line once, which keeps the
      // crossings in pairs. It also passes over horizontal edges, whose zero height would be a
      // divisor below.
      if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy)) {
        crossings.push_back(a.first +
                            (sy - a.second) / (b.second - a.second) * (b.first - a.first));
      }
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // A pixel is filled when its centre is at or right of the left crossing and left of the
      // right one: crossings 2.3 and 5.5 fill pixels 2, 3 and 4.
      for (int x = int(std::ceil(crossings[i] - 0.5)); x < int(std::ceil(crossings[i + 1] - 0.5));
           ++x) {
        if (x >= 0 && x < width_) Set(x, y, ink(x, y));
      }
    }
  }
}

void Canvas::FillEllipse(double cx, double cy, double rx, double ry, const Ink& ink) {
  if (rx <= 0 || ry <= 0) return;
  for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y) {
    for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
      // Distances are measured from pixel centres. For centre (10, 10) and radii 2, pixel (8, 9)
      // gives 0.625 and is filled, while (8, 8) gives 1.125 and is not.
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) Set(x, y, ink(x, y));
    }
  }
}

void Canvas::Line(int x0, int y0, int x1, int y1, std::uint8_t index) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // Bresenham's line, with dy held negative so that one error term serves all directions. From (0,
  // 0) to (4, 2) it paints (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2), both ends included.
  int error = dx + dy;
  for (;;) {
    Set(x0, y0, index);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

std::string FontText(const std::string& utf8) {
  std::string error;
  const auto text = IssueTextFromUtf8(utf8, &error);
  if (!text) throw std::runtime_error("artwork text '" + utf8 + "': " + error);
  return *text;
}

int Canvas::TextWidth(const std::string& utf8, int scale_x) {
  return static_cast<int>(FontText(utf8).size()) * kGlyphWidth * scale_x;
}

int Canvas::Text(int x, int y, const std::string& utf8, int scale_x, int scale_y, const Ink& ink,
                 const std::function<int(int)>& slant) {
  const std::string codes = FontText(utf8);
  int pen = x;
  for (const char c : codes) {
    const auto glyph = Glyph(Font8x16, static_cast<std::uint8_t>(c));
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Bit 7 of a glyph row is its leftmost pixel.
        if (!(glyph[row] & (0x80 >> column))) continue;
        for (int sx = 0; sx < scale_x; ++sx) {
          const int px = pen + column * scale_x + sx;
          // The shift depends on the canvas column, not on the place within the text, so separate
          // texts given the same slant lie on parallel slopes. The ink gets the shifted position
          // too.
          const int shift = slant ? slant(px) : 0;
          for (int sy = 0; sy < scale_y; ++sy) {
            const int py = y + row * scale_y + sy + shift;
            Set(px, py, ink(px, py));
          }
        }
      }
    }
    pen += kGlyphWidth * scale_x;
  }
  return pen - x;
}

void Canvas::Blit(const Canvas& source, int x, int y, bool transparent) {
  for (int sy = 0; sy < source.height_; ++sy) {
    for (int sx = 0; sx < source.width_; ++sx) {
      const std::uint8_t index = source.pixels_[std::size_t(sy) * source.width_ + sx];
      if (transparent && index == kBlack) continue;
      Set(x + sx, y + sy, index);
    }
  }
}

void Canvas::Mask(const std::function<bool(int x, int y)>& keep) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!keep(x, y)) pixels_[std::size_t(y) * width_ + x] = kBlack;
    }
  }
}

Canvas Canvas::Crop(int x, int y, int width, int height) const {
  Canvas out(width, height);
  for (int cy = 0; cy < height; ++cy) {
    for (int cx = 0; cx < width; ++cx) out.Set(cx, cy, Get(x + cx, y + cy));
  }
  return out;
}

IndexedPictureRecord Canvas::ToRecord() const {
  IndexedPictureRecord record;
  // The record holds 16-bit sizes, so neither side may exceed 65535.
  record.Width = static_cast<std::uint16_t>(width_);
  record.Height = static_cast<std::uint16_t>(height_);
  record.Indices = pixels_;
  record.Palette = SamplePalette();
  return record;
}

}  // namespace zemrak::sample
