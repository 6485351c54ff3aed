/*
 * Turns 256-colour pictures into 15-bit pixels, composes them and writes PNG or GIF. HiColourOf
 * keeps five bits of each palette channel, and Widen brings them back to eight for output. For a
 * PNG, From or FromIndex0Transparent builds a HiColourImage, its methods compose it and
 * WritePicturePng saves it. WriteFramesGif skips that type: it keeps the palette indices and
 * converts just the palettes. Region, OverlayNonZero, Put and Fill handle Pixels alone, so a
 * transparency mask has to be made after composing.
 */
#include "web/web_picture.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace zemrak {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng's part of the writing, apart from everything with a destructor, which its long jump on
// an error would skip. Destroys the write structures.
bool WritePng(png_structp png, png_infop info, std::FILE* file, int width, int height, bool alpha,
              png_bytepp rows) {
  // setjmp returns 0 at first; when a later libpng call meets an error, it jumps back here with a
  // non-zero value. Neither pointer is changed before such a jump, so both still name live
  // structures to destroy.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Each channel keeps its top five bits: (255, 128, 8) gives 0x7C00 | 0x0200 | 0x0001 = 0x7E01. A
// colour whose channels are all below 8 becomes 0, the value OverlayNonZero, ZeroTransparent and
// the GIF writer take as transparent.
std::uint16_t HiColourOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint16_t>((red & 0xF8) << 7 | (green & 0xF8) << 2 | blue >> 3);
}

// The top three bits are repeated at the bottom to reach the full range: 31 gives 248 | 7 = 255,
// 16 gives 128 | 4 = 132. The mask lets callers pass a shifted pixel with higher channels still in
// it.
std::uint8_t Widen(unsigned channel5) {
  channel5 &= 0x1F;
  return static_cast<std::uint8_t>(channel5 << 3 | channel5 >> 2);
}

// 0x7E01 has the channels 31, 16 and 1, which gives "#ff8408".
std::string CssColour(std::uint16_t pixel) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string css = "#";
  for (int shift : {10, 5, 0}) {
    const std::uint8_t c = Widen(pixel >> shift);
    css += kHex[c >> 4];
    css += kHex[c & 15];
  }
  return css;
}

HiColourImage::HiColourImage(int width, int height, std::uint16_t fill)
    : Width(width), Height(height), Pixels(std::size_t(width) * height, fill) {}

HiColourImage HiColourImage::From(const IndexedPictureRecord& picture) {
  HiColourImage image(picture.Width, picture.Height);
  std::uint16_t colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] =
        HiColourOf(picture.Palette[3 * i], picture.Palette[3 * i + 1], picture.Palette[3 * i + 2]);
  }
  // The shorter length bounds the loop: pixels without an index keep the fill value 0, and surplus
  // indices are ignored.
  const std::size_t n = std::min(image.Pixels.size(), picture.Indices.size());
  for (std::size_t i = 0; i < n; ++i) image.Pixels[i] = colours[picture.Indices[i]];
  return image;
}

// Transparency goes by index, not by colour: another index that converts to pixel 0 stays opaque,
// and index 0 is transparent whatever its palette colour.
HiColourImage HiColourImage::FromIndex0Transparent(const IndexedPictureRecord& picture) {
  HiColourImage image = From(picture);
  image.Opaque.assign(image.Pixels.size(), 0);
  const std::size_t n = std::min(image.Pixels.size(), picture.Indices.size());
  for (std::size_t i = 0; i < n; ++i) image.Opaque[i] = picture.Indices[i] != 0;
  return image;
}

void HiColourImage::ZeroTransparent() {
  Opaque.assign(Pixels.size(), 0);
  for (std::size_t i = 0; i < Pixels.size(); ++i) Opaque[i] = Pixels[i] != 0;
}

// Negative sizes give an empty picture. The result has no Opaque mask, even when this picture has
// one.
HiColourImage HiColourImage::Region(int x, int y, int w, int h) const {
  HiColourImage part(std::max(w, 0), std::max(h, 0));
  for (int row = 0; row < part.Height; ++row) {
    for (int col = 0; col < part.Width; ++col) {
      const int sx = x + col, sy = y + row;
      if (sx >= 0 && sy >= 0 && sx < Width && sy < Height) part.At(col, row) = At(sx, sy);
    }
  }
  return part;
}

HiColourImage HiColourImage::Darkened() const {
  HiColourImage dark = *this;
  for (std::uint16_t& p : dark.Pixels) {
    // The masks drop the lowest bit of red and green, which the shift would otherwise push into
    // the channel below. 0x7FFF becomes 0x3C00 | 0x01E0 | 0x000F = 0x3DEF. A channel of 1 becomes
    // 0, so a very dark pixel can turn into 0.
    p = static_cast<std::uint16_t>(((p & 0x001F) >> 1) | ((p & 0x03C0) >> 1) | ((p & 0x7800) >> 1));
  }
  return dark;
}

void HiColourImage::OverlayNonZero(const HiColourImage& over, int x, int y) {
  for (int row = 0; row < over.Height; ++row) {
    for (int col = 0; col < over.Width; ++col) {
      const int dx = x + col, dy = y + row;
      const std::uint16_t p = over.At(col, row);
      if (p != 0 && dx >= 0 && dy >= 0 && dx < Width && dy < Height) At(dx, dy) = p;
    }
  }
}

void HiColourImage::Put(const HiColourImage& over, int x, int y) {
  for (int row = 0; row < over.Height; ++row) {
    for (int col = 0; col < over.Width; ++col) {
      const int dx = x + col, dy = y + row;
      if (dx >= 0 && dy >= 0 && dx < Width && dy < Height) At(dx, dy) = over.At(col, row);
    }
  }
}

void HiColourImage::Fill(int x, int y, int w, int h, std::uint16_t pixel) {
  for (int row = std::max(y, 0); row < std::min(y + h, Height); ++row) {
    for (int col = std::max(x, 0); col < std::min(x + w, Width); ++col) At(col, row) = pixel;
  }
}

void WritePicturePng(const std::filesystem::path& path, const HiColourImage& picture) {
  // Checked before the file is opened, so a refused picture neither creates nor truncates one.
  if (picture.Width <= 0 || picture.Height <= 0) {
    throw std::invalid_argument("a picture without pixels: " + path.string());
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("out of memory writing " + path.string());
  const bool alpha = !picture.Opaque.empty();
  const int channels = alpha ? 4 : 3;
  std::vector<std::uint8_t> pixels(std::size_t(picture.Width) * picture.Height * channels);
  for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
    const std::uint16_t p = picture.Pixels[i];
    std::uint8_t* out = pixels.data() + i * channels;
    out[0] = Widen(p >> 10);
    out[1] = Widen(p >> 5);
    out[2] = Widen(p);
    if (alpha) {
      out[3] = picture.Opaque[i] ? 255 : 0;
      if (!picture.Opaque[i]) out[0] = out[1] = out[2] = 0;
    }
  }
  std::vector<png_bytep> rows(picture.Height);
  for (int y = 0; y < picture.Height; ++y) {
    rows[y] = pixels.data() + std::size_t(y) * picture.Width * channels;
  }
  if (!WritePng(png, info, file.get(), picture.Width, picture.Height, alpha, rows.data())) {
    throw std::runtime_error("cannot write " + path.string());
  }
  // stdio may still hold the last bytes. A failed write has to be noticed here, since FileCloser
  // ignores what fclose returns.
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path.string());
}

void WriteFramesGif(const std::filesystem::path& path, std::span<const IndexedPictureRecord> frames,
                    int delay_cs, bool loop) {
  if (frames.empty()) throw std::invalid_argument("no frames");
  // Every frame is checked before the file is created. The row copying below relies on there being
  // exactly Width * Height indices.
  for (const IndexedPictureRecord& frame : frames) {
    if (frame.Width == 0 || frame.Height == 0 ||
        frame.Indices.size() != std::size_t{frame.Width} * frame.Height ||
        frame.Width != frames.front().Width || frame.Height != frames.front().Height) {
      throw std::invalid_argument("frames without pixels or of different sizes");
    }
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) throw std::runtime_error("cannot create " + path.string());
  bool ok = true;
  // Must come before the screen descriptor, whose call writes the version into the header; the
  // extension blocks used below belong to GIF89a.
  EGifSetGifVersion(gif, true);
  ok &=
      EGifPutScreenDesc(gif, frames.front().Width, frames.front().Height, 8, 0, nullptr) == GIF_OK;
  if (loop) {
    // Sub-block 1, then the repeat count in two bytes, low byte first, where 0 means for ever.
    unsigned char loop_block[3] = {1, 0, 0};
    ok &= EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK;
    ok &= EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK;
    ok &= EGifPutExtensionBlock(gif, 3, loop_block) == GIF_OK;
    ok &= EGifPutExtensionTrailer(gif) == GIF_OK;
  }
  std::vector<GifPixelType> line;
  for (const IndexedPictureRecord& frame : frames) {
    GifColorType colours[256];
    int transparent = NO_TRANSPARENT_COLOR;
    bool clear[256];
    for (int i = 0; i < 256; ++i) {
      const std::uint16_t p =
          HiColourOf(frame.Palette[3 * i], frame.Palette[3 * i + 1], frame.Palette[3 * i + 2]);
      colours[i] = GifColorType{Widen(p >> 10), Widen(p >> 5), Widen(p)};
      clear[i] = p == 0;
      // A frame can name one transparent index, so the first entry that converts to 0 is taken and
      // the row loop rewrites the others to it. If entries 0 and 5 both convert to 0, index 5 is
      // written as 0.
      if (clear[i] && transparent == NO_TRANSPARENT_COLOR) transparent = i;
    }
    GraphicsControlBlock gcb{};
    // Each frame is whole: what its transparent pixels show is the page below, not the frame
    // before.
    gcb.DisposalMode = DISPOSE_BACKGROUND;
    gcb.DelayTime = delay_cs;
    gcb.TransparentColor = transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&gcb, extension);
    // A graphics control block applies to the image that follows it, so it goes out before the
    // image descriptor.
    ok &= EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
          GIF_OK;
    ColorMapObject* map = GifMakeMapObject(256, colours);
    if (gif->Image.ColorMap != nullptr) {
      // libgif keeps a copy of the last local colour table it was handed.
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    ok &= EGifPutImageDesc(gif, 0, 0, frame.Width, frame.Height, false, map) == GIF_OK;
    for (std::size_t y = 0; y < frame.Height && ok; ++y) {
      line.assign(frame.Indices.begin() + static_cast<std::ptrdiff_t>(y * frame.Width),
                  frame.Indices.begin() + static_cast<std::ptrdiff_t>((y + 1) * frame.Width));
      for (GifPixelType& index : line) {
        if (clear[index]) index = static_cast<GifPixelType>(transparent);
      }
      ok &= EGifPutLine(gif, line.data(), frame.Width) == GIF_OK;
    }
    GifFreeMapObject(map);
  }
  // Failures gather in ok instead of throwing at once, and &= does not short-circuit, so the file
  // is closed even after a failed write.
  ok &= EGifCloseFile(gif, &error) == GIF_OK;
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace zemrak
