/*
 * Converts between 16-bit screen pixels, five bits per colour, and PNG files of 8-bit RGB, using
 * libpng's simplified API. Both writers go through WriteToFile, which expands the pixels with
 * ToRgb before encoding them. One writer replaces the file at a given path, the other looks for a
 * free numbered name. Reading drops the bits that writing added, so a written picture reads back
 * with the same colours, the top bit of each pixel aside.
 */
#include "machine/screen_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zemrak {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::vector<std::uint8_t> ToRgb(const std::uint16_t* pixels, int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  // Repeats the high bits in the low ones so that the full range is reached: 31 becomes 255, 16
  // becomes 132, 0 stays 0.
  const auto widen = [](unsigned c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); };
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    const std::uint16_t p = pixels[i];
    rgb[3 * i] = widen((p >> 10) & 0x1F);
    rgb[3 * i + 1] = widen((p >> 5) & 0x1F);
    rgb[3 * i + 2] = widen(p & 0x1F);
  }
  return rgb;
}

bool WriteToFile(std::FILE* file, const std::uint16_t* pixels, int width, int height) {
  const std::vector<std::uint8_t> rgb = ToRgb(pixels, width, height);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace

bool WritePixelsPng(const std::filesystem::path& path, const std::uint16_t* pixels, int width,
                    int height) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  if (!WriteToFile(file.get(), pixels, width, height)) return false;
  // Buffered data may reach the disk only here, so the close decides success too; release() keeps
  // the deleter from closing twice.
  return std::fclose(file.release()) == 0;
}

std::optional<std::string> WriteScreenshot(const std::filesystem::path& folder,
                                           const std::uint16_t* pixels, int width, int height,
                                           std::string* error) {
  const auto fail = [error](int number) {
    if (error) *error = std::strerror(number != 0 ? number : EIO);
    return std::nullopt;
  };
  for (int number = 0; number < 1000000; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "zemrak-shot-%04d.png", number);
    // "x": created exclusively; an existing file makes the open fail and the next number is tried.
    const std::filesystem::path path = folder / name;
    File file(std::fopen(path.c_str(), "wbx"));
    if (!file) {
      if (errno == EEXIST) continue;
      return fail(errno);
    }
    // Clears what earlier calls left, such as EEXIST from a taken number, so that a failed write
    // does not report it.
    errno = 0;
    const bool written = WriteToFile(file.get(), pixels, width, height);
    // Saved before fclose can overwrite it; the first failure is the one reported.
    int failure = errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (failure == 0) failure = errno;
    if (!written || !closed) {
      // Leaves no partial picture behind to occupy the number.
      std::remove(path.c_str());
      return fail(failure);
    }
    return std::string(name);
  }
  return fail(EEXIST);
}

std::optional<PngPixels> ReadPixelsPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  // Must be set before PNG_IMAGE_SIZE, which derives the bytes per pixel from it.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  PngPixels out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    // Keeps the upper five bits of each colour: 132 gives 16 again.
    out.pixels[i] = static_cast<std::uint16_t>(
        ((rgb[3 * i] >> 3) << 10) | ((rgb[3 * i + 1] >> 3) << 5) | (rgb[3 * i + 2] >> 3));
  }
  return out;
}

}  // namespace zemrak
