// The 640 x 480 hi-colour screen written to and read from PNG files: the screenshot key of the
// desktop machine, the captures of the headless one, and the tests that check either.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zemrak {

// Writes width x height pixels (0RRRRRGGGGGBBBBB, bit 15 not shown) as an 8-bit RGB PNG; each
// 5-bit component c becomes (c << 3) | (c >> 2), so that reading back gives the same pixels
// apart from bit 15. False when the file cannot be written. An existing file is replaced.
bool WritePixelsPng(const std::filesystem::path& path, const std::uint16_t* pixels, int width,
                    int height);

// Writes the screen into the folder (empty: the current one) as "zemrak-shot-NNNN.png" under the
// first number from 0000 whose file does not exist yet; the file is created exclusively, so no
// file is ever replaced, and one that cannot be written whole is removed. Answers the name
// written, or nothing when no file could be written; then `error`, if given, gets the system's
// reason.
std::optional<std::string> WriteScreenshot(const std::filesystem::path& folder,
                                           const std::uint16_t* pixels, int width, int height,
                                           std::string* error = nullptr);

struct PngPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels;  // 0RRRRRGGGGGBBBBB, each component's top five bits
};

// Reads any PNG into hi-colour pixels (alpha is dropped); nothing when it cannot be read.
std::optional<PngPixels> ReadPixelsPng(const std::filesystem::path& path);

}  // namespace zemrak
