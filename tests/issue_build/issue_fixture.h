// A small issue in the zemrak-make source format, written by code (no binary files in the
// repository): tiny pictures, two animations, three articles, sections, a list and a module.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "format/indexed_picture_record.h"

namespace zemrak::test_support {

// A picture with a recognisable pattern and a palette of its own, seeded.
IndexedPictureRecord PatternPicture(std::uint16_t width, std::uint16_t height, unsigned seed);
// Animation frames: a square that moves, the palette changing on some frames.
std::vector<IndexedPictureRecord> MovingSquareFrames(std::size_t count, std::uint16_t width,
                                                     std::uint16_t height, unsigned seed);
// A truecolour PNG with an alpha channel (pixels: 4 bytes each, red, green, blue, alpha).
void WriteRgbaPng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                  const std::vector<std::uint8_t>& rgba);
// The smallest S3M module: one empty pattern.
std::vector<std::uint8_t> TinyS3m();

void WriteTextFile(const std::filesystem::path& path, const std::string& text);

// Writes the whole source tree into dir (created when missing).
void WriteFixtureSources(const std::filesystem::path& dir);

}  // namespace zemrak::test_support
