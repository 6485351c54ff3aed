/*
 * Scales the 256-pixel artwork down to icons with a rounded outline and stores them as PNG files
 * or as C++ source text. IconPixels does the shared work: it averages a block of artwork pixels
 * for each icon pixel, weighting each one by how much of it Coverage finds inside the outline.
 * Both writers start from its packed 32-bit pixels and throw if their output can't be written. The
 * artwork's own index 0 is treated as a colour here; transparency comes from the outline alone.
 */
#include "icon.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "artwork.h"
#include "palette.h"

namespace zemrak::sample {
namespace {

// The rounded square's margin and corner radius, in pixels of the 256-pixel artwork.
constexpr double kMargin = 8;
// The corner centres lie at 48 and 208. A radius above 120 would cross them over and break the
// bounds of the clamps in Coverage.
constexpr double kRadius = 40;
// Each artwork pixel is sampled 4 x 4 times for the smooth edge.
constexpr int kEdgeSamples = 4;

// How much of the artwork pixel (x, y) lies inside the rounded square, 0 to 1.
double Coverage(int x, int y) {
  const double lo = kMargin, hi = kIconArtworkSize - kMargin;
  int inside = 0;
  for (int i = 0; i < kEdgeSamples; ++i) {
    for (int j = 0; j < kEdgeSamples; ++j) {
      const double px = x + (i + 0.5) / kEdgeSamples, py = y + (j + 0.5) / kEdgeSamples;
      if (px < lo || px > hi || py < lo || py > hi) continue;
      // The clamp finds the nearest point of the inner square from 48 to 208. Beside a straight
      // edge that leaves the distance to the edge zone: (100, 10) is 38 away and inside. Near a
      // corner it is the distance to the arc's centre: (10, 10) is about 53.7 away and outside.
      const double cx = std::clamp(px, lo + kRadius, hi - kRadius);
      const double cy = std::clamp(py, lo + kRadius, hi - kRadius);
      if (std::hypot(px - cx, py - cy) <= kRadius) ++inside;
    }
  }
  return inside / double(kEdgeSamples * kEdgeSamples);
}

}  // namespace

std::vector<std::uint32_t> IconPixels(const Canvas& artwork, int size) {
  const auto& palette = SamplePalette();
  const int n = kIconArtworkSize;
  // Each icon pixel averages the artwork pixels whose centres fall into it, weighted by their
  // coverage (premultiplied), so that the edge stays smooth at every size.
  std::vector<std::uint32_t> out(std::size_t(size) * size);
  for (int y = 0; y < size; ++y) {
    // Integer bounds make the blocks meet without gaps or overlaps: at size 22 the first covers
    // rows 0 to 10, the second 11 to 22. The max keeps at least one row when size exceeds 256.
    const int y0 = y * n / size, y1 = std::max(y0 + 1, (y + 1) * n / size);
    for (int x = 0; x < size; ++x) {
      const int x0 = x * n / size, x1 = std::max(x0 + 1, (x + 1) * n / size);
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const double w = Coverage(sx, sy);
          const int index = artwork.Get(sx, sy);
          r += w * palette[3 * index];
          g += w * palette[3 * index + 1];
          b += w * palette[3 * index + 2];
          a += w;
        }
      }
      const double count = double(y1 - y0) * (x1 - x0);
      const auto channel = [&](double sum) {
        // Dividing by the summed weight rather than the pixel count undoes the premultiplication,
        // so edge pixels keep their full colour and only alpha fades. A block wholly outside has
        // no weight and becomes 0.
        return a > 0 ? static_cast<std::uint32_t>(std::lround(std::clamp(sum / a, 0.0, 255.0)))
                     : 0u;
      };
      // Alpha is the covered share of the block: 3 of 4 pixels' worth gives 191.
      const auto alpha = static_cast<std::uint32_t>(std::lround(255 * a / count));
      out[std::size_t(y) * size + x] =
          (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
  }
  return out;
}

void WriteThemeIcons(const Canvas& artwork, const std::filesystem::path& dir) {
  for (const int size : kIconSizes) {
    const auto pixels = IconPixels(artwork, size);
    std::vector<std::uint8_t> rgba(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // Shifts put the bytes in R, G, B, A order whatever the machine's byte order.
      rgba[4 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
      rgba[4 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
      rgba[4 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
      rgba[4 * i + 3] = static_cast<std::uint8_t>(pixels[i] >> 24);
    }
    std::filesystem::create_directories(dir);
    const auto file = dir / (std::to_string(size) + "x" + std::to_string(size) + ".png");
    // libpng's simplified API expects the structure zeroed before its fields are set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, as rgba is laid out.
    const bool ok = png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    // Released before the result is checked, so the throw can't skip it.
    png_image_free(&image);
    if (!ok) throw std::runtime_error("cannot write " + file.string());
  }
}

void WriteWindowIconSource(const Canvas& artwork, const std::filesystem::path& file) {
  // Must equal the size asserted in the generated text below.
  constexpr int kSize = 64;
  const auto pixels = IconPixels(artwork, kSize);
  std::string text =
      "// Made by zemrak_sample_generator from the sample issue's icon artwork.\n"
      "#include \"sdl/window_icon.h\"\n\n"
      "namespace zemrak {\n\n"
      "static_assert(kWindowIconSize == 64);\n\n"
      "const std::uint32_t kWindowIconPixels[kWindowIconSize * kWindowIconSize] = {\n";
  char word[16];
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    std::snprintf(word, sizeof word, "0x%08X,", static_cast<unsigned>(pixels[i]));
    text += (i % 8 == 0 ? "    " : " ");
    text += word;
    // The 4096 pixels divide evenly by 8, so the last row also ends with a newline before the
    // closing brace.
    if (i % 8 == 7) text += "\n";
  }
  text += "};\n\n}  // namespace zemrak\n";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing here brings out late write errors, which the destructor would swallow; a failed open
  // is caught by the same test.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace zemrak::sample
