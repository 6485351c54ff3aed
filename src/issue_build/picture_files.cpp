/*
 * Reads PNG and GIF files into 256-colour indexed pictures and writes such pictures back.
 * DecodePng yields either palette indices or RGBA pixels; indices pass unchanged through
 * FromPalettePng, while RGBA goes to Quantise, which derives one set of colours from the images of
 * a call and keeps index 0 free in the transparent roles. A folder of frames takes the same path,
 * and another animation path goes to ReadGif, which composes frames on a canvas of indices.
 * CheckPictureSize has to run before the PNG conversions, since they narrow sizes to 16 bits. Bad
 * input is reported as SourceError under the name to show, a failed write as std::runtime_error.
 */
#include "issue_build/picture_files.h"

#include <gif_lib.h>
#include <libimagequant.h>
#include <omp.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include "issue_build/source_error.h"

namespace zemrak {
namespace {

// What DecodePng returns. `palette` tells which pixel buffer is filled: `indices` with one byte a
// pixel or `rgba` with four, both row by row from the top without padding.
struct DecodedPng {
  std::uint32_t width = 0, height = 0;
  bool palette = false;
  std::vector<std::uint8_t> indices;                  // palette PNGs
  std::array<std::uint8_t, kPaletteBytes> colours{};  // palette PNGs
  std::vector<std::uint8_t> rgba;                     // other PNGs
};

// Closes the file on every way out, exceptions included. unique_ptr does not call it for a null
// pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by a longjmp to the setjmp point in this function, where its structures
// are freed and the error becomes a SourceError.
DecodedPng DecodePng(const std::filesystem::path& path, const std::string& shown_name) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw SourceError(shown_name, 0, "cannot open the picture");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw SourceError(shown_name, 0, "out of memory reading the picture");
  DecodedPng out;
  // Declared before setjmp, like `out`: a jump back must not skip the destructor of an object
  // created after it.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw SourceError(shown_name, 0, "not a readable PNG file");
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  const int colour_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  out.palette = colour_type == PNG_COLOR_TYPE_PALETTE;
  std::size_t row_bytes = 0;
  if (out.palette) {
    // Without packing libpng delivers 1, 2 and 4-bit pixels several to a byte. Unpacked, an index
    // takes a whole byte, which the row size of `width` bytes below relies on.
    if (bit_depth < 8) png_set_packing(png);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // A shorter palette leaves the remaining entries at the zeros they were initialised with.
    for (int i = 0; i < count && i < 256; ++i) {
      out.colours[3 * i] = colours[i].red;
      out.colours[3 * i + 1] = colours[i].green;
      out.colours[3 * i + 2] = colours[i].blue;
    }
    row_bytes = out.width;
  } else {
    // Together these calls bring the remaining formats to 8-bit RGBA: low bit depths and a
    // transparent colour are expanded, 16-bit samples cut to 8, grey copied to three channels, and
    // alpha 255 added where the file has none. A 16-bit grey pixel of 8000h ends as 80 80 80 FF.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    row_bytes = std::size_t{out.width} * 4;
  }
  // Lets png_read_image merge the passes of an interlaced file. Like the transformations above, it
  // must be requested before png_read_update_info, which settles the layout of the rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Tested before the pixel buffer is allocated: at the limit an RGBA picture takes 16384 * 16384
  // * 4 bytes, which is 1 GiB. This throw does not pass through the setjmp branch, so the
  // structures are freed here.
  if (out.width > 16384 || out.height > 16384) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw SourceError(shown_name, 0, "picture larger than 16384 x 16384");
  }
  std::vector<std::uint8_t>& pixels = out.palette ? out.indices : out.rgba;
  pixels.assign(row_bytes * out.height, 0);
  rows.resize(out.height);
  // libpng writes through these pointers straight into the one buffer, so row_bytes must match the
  // layout requested above: `width` for indices, four times that for RGBA.
  for (std::uint32_t y = 0; y < out.height; ++y) rows[y] = pixels.data() + y * row_bytes;
  png_read_image(png, rows.data());
  // Reads on to the closing chunk, so a file cut off after its pixels is refused as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

// Keeps the later casts to 16 bits exact: 65535 is the largest side accepted, and 65536 would turn
// into 0. An empty picture is refused too.
void CheckPictureSize(std::uint32_t width, std::uint32_t height, const std::string& shown_name) {
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) {
    throw SourceError(shown_name, 0,
                      "picture of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels cannot be stored");
  }
}

// Quantises several same-role truecolour images to one palette.
std::vector<IndexedPictureRecord> Quantise(const std::vector<const DecodedPng*>& images,
                                           PictureRole role) {
  // libimagequant runs its loops in parallel; one thread keeps its result the same on every run.
  omp_set_num_threads(1);
  // In both transparent roles index 0 is reserved. The quantiser then gets 255 colours, and its
  // numbers 0 to 254 move up to 1 to 255.
  const bool transparent = role != PictureRole::Opaque;
  // liq_image_create_rgba does not copy the pixels, so these buffers must outlive the liq images.
  // Growth of the outer vector moves the inner vectors but leaves their pixel storage where it is.
  std::vector<std::vector<std::uint8_t>> opaque_rgba;
  liq_attr* attr = liq_attr_create();
  liq_set_max_colors(attr, transparent ? 255 : 256);
  liq_histogram* histogram = liq_histogram_create(attr);
  std::vector<liq_image*> liq_images;
  for (const DecodedPng* image : images) {
    // Transparency has been decided per pixel; the quantiser sees opaque colours only.
    std::vector<std::uint8_t> rgba = image->rgba;
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 0xFF;
    opaque_rgba.push_back(std::move(rgba));
    liq_image* liq =
        liq_image_create_rgba(attr, opaque_rgba.back().data(), static_cast<int>(image->width),
                              static_cast<int>(image->height), 0);
    // The histogram gathers the colours of all the images before quantising, so that colours are
    // chosen for the whole set and not for one frame at a time.
    liq_histogram_add_image(histogram, attr, liq);
    liq_images.push_back(liq);
  }
  liq_result* result = nullptr;
  if (liq_histogram_quantize(histogram, attr, &result) != LIQ_OK) result = nullptr;
  std::vector<IndexedPictureRecord> pictures;
  if (result != nullptr) liq_set_dithering_level(result, 1.0f);
  for (std::size_t n = 0; n < images.size(); ++n) {
    const DecodedPng& image = *images[n];
    IndexedPictureRecord picture;
    picture.Width = static_cast<std::uint16_t>(image.width);
    picture.Height = static_cast<std::uint16_t>(image.height);
    picture.Indices.assign(std::size_t{image.width} * image.height, 0);
    if (result != nullptr) {
      liq_write_remapped_image(result, liq_images[n], picture.Indices.data(),
                               picture.Indices.size());
      // Fetched after the remapping, because libimagequant may still refine the colours while it
      // remaps.
      const liq_palette* palette = liq_get_palette(result);
      const unsigned shift = transparent ? 1 : 0;
      for (unsigned i = 0; i < palette->count && i + shift < 256; ++i) {
        std::uint8_t* entry = picture.Palette.data() + 3 * (i + shift);
        entry[0] = palette->entries[i].r;
        entry[1] = palette->entries[i].g;
        entry[2] = palette->entries[i].b;
        // Colour 3, 5, 7 would convert to the transparent hi-colour value 0. With blue raised to 8
        // it becomes 3, 5, 8 and stays visible. Entry 0 is not touched, since the shift starts
        // this role at entry 1.
        if (role == PictureRole::TransparentPixel0 && entry[0] < 8 && entry[1] < 8 &&
            entry[2] < 8) {
          entry[2] = 8;  // the darkest opaque colour the conversion keeps apart from transparent
        }
      }
      // The alpha comes from the decoded picture, not from the copy made opaque above. A pixel of
      // alpha 127 gets index 0; one of alpha 128 that the quantiser gave index 0 gets 1. The
      // addition cannot overflow, as the quantiser's highest index is 254 here.
      for (std::size_t i = 0; i < picture.Indices.size(); ++i) {
        if (!transparent) continue;
        picture.Indices[i] =
            image.rgba[4 * i + 3] < 128 ? 0 : static_cast<std::uint8_t>(picture.Indices[i] + 1);
      }
    }
    pictures.push_back(std::move(picture));
  }
  // The images go before `opaque_rgba` leaves scope, since they refer to its pixels.
  for (liq_image* liq : liq_images) liq_image_destroy(liq);
  if (result != nullptr) liq_result_destroy(result);
  liq_histogram_destroy(histogram);
  liq_attr_destroy(attr);
  return pictures;
}

// Takes no role, because indices and colours stay as the file has them: whichever pixels use index
// 0 in the file use it in the record. Transparency entries of a palette PNG are not read. The
// caller must have checked the size, which is narrowed here.
IndexedPictureRecord FromPalettePng(const DecodedPng& png) {
  IndexedPictureRecord picture;
  picture.Width = static_cast<std::uint16_t>(png.width);
  picture.Height = static_cast<std::uint16_t>(png.height);
  picture.Indices = png.indices;
  picture.Palette = png.colours;
  return picture;
}

}  // namespace

// The role matters only for pictures without a palette. Quantise returns one picture for each it
// is given, in the same order, so front() exists.
IndexedPictureRecord ReadPicturePng(const std::filesystem::path& path, PictureRole role,
                                    const std::string& shown_name) {
  const DecodedPng png = DecodePng(path, shown_name);
  CheckPictureSize(png.width, png.height, shown_name);
  if (png.palette) return FromPalettePng(png);
  return Quantise({&png}, role).front();
}

namespace {

// A GIF frame may cover just a part of the canvas and leave pixels transparent. Each record
// therefore takes the whole canvas as it stands after drawing the frame and before disposing of
// it.
std::vector<IndexedPictureRecord> ReadGif(const std::filesystem::path& path,
                                          const std::string& shown_name, std::uint32_t& speed_ms) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) throw SourceError(shown_name, 0, "cannot open the GIF file");
  // Closes the file before throwing. It does not return, and the code after each call relies on
  // that, for instance when it uses `map` after the null test.
  const auto fail = [&](const std::string& message) {
    int close_error = 0;
    DGifCloseFile(gif, &close_error);
    throw SourceError(shown_name, 0, message);
  };
  // Loads the whole file into memory, so that the frame count, the rasters and the extension
  // blocks can be used freely below.
  if (DGifSlurp(gif) != GIF_OK) fail("not a readable GIF file");
  const int width = gif->SWidth, height = gif->SHeight;
  if (width <= 0 || height <= 0 || gif->ImageCount <= 0) fail("GIF file without frames");
  std::vector<std::uint8_t> canvas(std::size_t(width) * height, 0);
  std::vector<IndexedPictureRecord> frames;
  speed_ms = kDefaultFrameDelayMs;
  for (int n = 0; n < gif->ImageCount; ++n) {
    const SavedImage& image = gif->SavedImages[n];
    const GifImageDesc& desc = image.ImageDesc;
    GraphicsControlBlock gcb{};
    // This value is -1, which equals no 8-bit index, so a frame without a control block draws all
    // its pixels. Left at zero, the field would make index 0 transparent.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, n, &gcb);
    // GIF counts delays in hundredths of a second, so 5 becomes 50 ms. A first frame without a
    // stated delay gives 0.
    if (n == 0) speed_ms = static_cast<std::uint32_t>(std::max(0, gcb.DelayTime)) * 10;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) fail("frame " + std::to_string(n + 1) + " has no colour table");
    // Taken before drawing, for a frame whose disposal asks for the former canvas.
    const std::vector<std::uint8_t> before = canvas;
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const int cx = desc.Left + x, cy = desc.Top + y;
        const std::uint8_t index = image.RasterBits[std::size_t(y) * desc.Width + x];
        // Pixels beyond the canvas are dropped: a frame 4 wide at column 8 of a canvas 10 wide
        // draws just columns 8 and 9. A transparent pixel keeps what earlier frames left there.
        if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
        if (index == gcb.TransparentColor) continue;
        canvas[std::size_t(cy) * width + cx] = index;
      }
    }
    IndexedPictureRecord frame;
    frame.Width = static_cast<std::uint16_t>(width);
    frame.Height = static_cast<std::uint16_t>(height);
    frame.Indices = canvas;
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
      frame.Palette[3 * i] = map->Colors[i].Red;
      frame.Palette[3 * i + 1] = map->Colors[i].Green;
      frame.Palette[3 * i + 2] = map->Colors[i].Blue;
    }
    frames.push_back(std::move(frame));
    // Disposal comes after the frame was copied out, so it changes what the next frame is drawn
    // on. The cleared area is clipped to the canvas and gets index 0, the value the canvas starts
    // with.
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = std::max(0, desc.Top); y < std::min(height, desc.Top + desc.Height); ++y) {
        for (int x = std::max(0, desc.Left); x < std::min(width, desc.Left + desc.Width); ++x) {
          canvas[std::size_t(y) * width + x] = 0;
        }
      }
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = before;
    }
  }
  DGifCloseFile(gif, &error);
  return frames;
}

}  // namespace

// Any path that is not a folder goes to the GIF reader, so a missing one is reported as a GIF file
// that cannot be opened.
std::vector<IndexedPictureRecord> ReadAnimationFrames(const std::filesystem::path& path,
                                                      const std::string& shown_name,
                                                      std::uint32_t& speed_ms) {
  if (!std::filesystem::is_directory(path)) return ReadGif(path, shown_name, speed_ms);
  speed_ms = kDefaultFrameDelayMs;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    // The comparison is exact: a file ending in .PNG is passed over without a message.
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  }
  // Numbered frames: by the number in the name, then by name, so 2.png comes before 10.png.
  const auto number = [](const std::filesystem::path& p) {
    std::string digits;
    for (char c : p.stem().string()) {
      if (c >= '0' && c <= '9') digits.push_back(c);
    }
    // Digits from anywhere in the name are joined, so shot2_10.png counts as 210, and a name
    // without digits counts as 0. Eighteen digits fit into 64 bits, while stoull would throw on a
    // number too long for them.
    return digits.empty() ? 0ull : std::stoull(digits.substr(0, 18));
  };
  // The order in which a folder is listed is unspecified. The name settles equal numbers, so
  // 01.png comes before 1.png on every run.
  std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) {
    const auto na = number(a), nb = number(b);
    return na != nb ? na < nb : a.filename().string() < b.filename().string();
  });
  if (files.empty()) throw SourceError(shown_name, 0, "folder holds no PNG frames");
  std::vector<DecodedPng> decoded;
  for (const auto& file : files) {
    decoded.push_back(DecodePng(file, shown_name + "/" + file.filename().string()));
    CheckPictureSize(decoded.back().width, decoded.back().height,
                     shown_name + "/" + file.filename().string());
  }
  // Pointers into `decoded`, taken once it is complete: a later push_back could move the elements.
  std::vector<const DecodedPng*> truecolour;
  for (const DecodedPng& png : decoded) {
    if (!png.palette) truecolour.push_back(&png);
  }
  std::vector<IndexedPictureRecord> quantised;
  if (!truecolour.empty()) quantised = Quantise(truecolour, PictureRole::TransparentPixel0);
  std::vector<IndexedPictureRecord> frames;
  std::size_t next_quantised = 0;
  // Puts the frames back in file order. The quantised ones come in the order they were handed
  // over, so with palette, truecolour, palette, truecolour the second frame takes quantised[0] and
  // the fourth quantised[1].
  for (const DecodedPng& png : decoded) {
    frames.push_back(png.palette ? FromPalettePng(png) : std::move(quantised[next_quantised++]));
  }
  return frames;
}

// `picture.Indices` must hold Width * Height bytes, since the row pointers lead straight into it.
// Errors of libpng come back through setjmp as in DecodePng.
void WritePalettePng(const std::filesystem::path& path, const IndexedPictureRecord& picture,
                     PictureRole role) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) throw std::runtime_error("out of memory writing " + path.string());
  // Sized before setjmp, so that a jump back leaves a vector whose destructor still runs.
  std::vector<png_bytep> rows(picture.Height);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path.string());
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, picture.Width, picture.Height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] =
        png_color{picture.Palette[3 * i], picture.Palette[3 * i + 1], picture.Palette[3 * i + 2]};
  }
  // All 256 entries are written, used or not, so ReadPicturePng returns the same palette.
  png_set_PLTE(png, info, colours, 256);
  png_byte alpha0 = 0;
  // One alpha value covers index 0 alone; PNG treats the indices after it as opaque. It must be
  // set before png_write_info, which writes the chunk.
  if (role == PictureRole::TransparentIndex0) png_set_tRNS(png, info, &alpha0, 1, nullptr);
  png_write_info(png, info);
  for (std::size_t y = 0; y < picture.Height; ++y) {
    // libpng's row type is not const, but writing does not change the pixels.
    rows[y] = const_cast<png_bytep>(picture.Indices.data() + y * picture.Width);
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

// A failed call clears `ok` without leaving the function, so the file is closed and the colour
// tables are freed in one place before the exception is thrown.
void WriteAnimationGif(const std::filesystem::path& path,
                       const std::vector<IndexedPictureRecord>& frames, std::uint32_t speed_ms) {
  if (frames.empty()) throw std::invalid_argument("no frames");
  // The GIF encoder reads a line's first pixel even when it has none.
  for (const IndexedPictureRecord& frame : frames) {
    if (frame.Width == 0 || frame.Height == 0 ||
        frame.Indices.size() != std::size_t{frame.Width} * frame.Height) {
      throw std::invalid_argument("frame without pixels or of the wrong size");
    }
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) throw std::runtime_error("cannot create " + path.string());
  // GifMakeMapObject copies the colours, so the local array may go. The caller frees the returned
  // table.
  const auto make_map = [](const IndexedPictureRecord& frame) {
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) {
      colours[i] =
          GifColorType{frame.Palette[3 * i], frame.Palette[3 * i + 1], frame.Palette[3 * i + 2]};
    }
    return GifMakeMapObject(256, colours);
  };
  bool ok = true;
  ColorMapObject* global = make_map(frames.front());
  // The extensions below need the GIF89 signature, which EGifPutScreenDesc writes, so the version
  // is set before it.
  EGifSetGifVersion(gif, true);
  // The first frame sets the canvas size, and ReadGif clips later frames to it.
  ok &= EGifPutScreenDesc(gif, frames.front().Width, frames.front().Height, 8, 0, global) == GIF_OK;
  // The looping extension's data: its block number, then the repeat count with the low byte first,
  // where 0 repeats without end.
  unsigned char loop_block[3] = {1, 0, 0};
  ok &= EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK;
  ok &= EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK;
  ok &= EGifPutExtensionBlock(gif, 3, loop_block) == GIF_OK;
  ok &= EGifPutExtensionTrailer(gif) == GIF_OK;
  for (const IndexedPictureRecord& frame : frames) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    // Cut to whole hundredths of a second: 55 ms is stored as 5 and read back as 50 ms.
    gcb.DelayTime = static_cast<int>(speed_ms / 10);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&gcb, extension);
    ok &= EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
          GIF_OK;
    // The comparison is with the first frame, whose table is the global one. With palettes A, B, A
    // just the second frame carries its own table, and ReadGif falls back to the global one for
    // the others.
    ColorMapObject* local = frame.Palette == frames.front().Palette ? nullptr : make_map(frame);
    if (local == nullptr && gif->Image.ColorMap != nullptr) {
      // libgif keeps a copy of the last local colour table it was handed and, given none for this
      // frame, forgets that copy without freeing it.
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    ok &= EGifPutImageDesc(gif, 0, 0, frame.Width, frame.Height, false, local) == GIF_OK;
    for (std::size_t y = 0; y < frame.Height && ok; ++y) {
      ok &= EGifPutLine(gif, const_cast<GifPixelType*>(frame.Indices.data() + y * frame.Width),
                        frame.Width) == GIF_OK;
    }
    if (local != nullptr) GifFreeMapObject(local);
  }
  // Closing writes the end of the file, so its result counts as well.
  ok &= EGifCloseFile(gif, &error) == GIF_OK;
  GifFreeMapObject(global);
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace zemrak
