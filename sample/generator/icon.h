// The program's icons made from the icon artwork: the hicolor theme's PNGs at the usual sizes
// (a rounded square, its edges smoothed by an alpha channel) and the window icon as a source of
// the desktop library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "canvas.h"

namespace zemrak::sample {

inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The artwork at size x size pixels, 0xAARRGGBB row by row (colours not premultiplied).
std::vector<std::uint32_t> IconPixels(const Canvas& artwork, int size);

// Writes DIR/<n>x<n>.png for every size.
void WriteThemeIcons(const Canvas& artwork, const std::filesystem::path& dir);

// Writes the C++ source that defines the window icon (window_icon.h of the desktop library).
void WriteWindowIconSource(const Canvas& artwork, const std::filesystem::path& file);

}  // namespace zemrak::sample
