#include "storage/picture_buffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "display/image_primitives.h"
#include "display/screen_primitives.h"
#include "format/indexed_picture.h"
#include "runtime/program_exit.h"
#include "storage/arena.h"
#include "storage/data_file.h"

namespace zemrak {
namespace {

// Pixels move between the Arena's little-endian words and ImageBlocks as raw memory.
static_assert(std::endian::native == std::endian::little);

constexpr std::size_t kBoundsBytes = 8;

#if defined(__GNUC__) && !defined(__clang__)
#define ZEMRAK_ALIGN_LOOPS __attribute__((optimize("align-loops=64")))
#else
#define ZEMRAK_ALIGN_LOOPS
#endif

std::span<std::uint8_t> PixelBytes(ImageBlock& image, std::size_t pixel_count) {
  return {reinterpret_cast<std::uint8_t*>(image.Pixels()), pixel_count * sizeof(Pixel)};
}

Rect ReadBounds(std::int32_t position) {
  std::array<std::uint8_t, kBoundsBytes> bytes{};
  Arena().Seek(position);
  Arena().Read(bytes);
  auto word = [&](int i) {
    return static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  };
  return {word(0), word(1), word(2), word(3)};
}

void WriteBounds(std::int32_t position, const Rect& bounds) {
  std::array<std::uint8_t, kBoundsBytes> bytes{};
  const std::int16_t words[4] = {bounds.ax, bounds.ay, bounds.bx, bounds.by};
  for (int i = 0; i < 4; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>((words[i] >> 8) & 0xFF);
  }
  Arena().Seek(position);
  Arena().Write(bytes);
}

// The shared band loop of DrawPicture, DrawPictureTransparent, SaveScreenRegion and
// DerivePicture: bands of 31996 div (2 W) rows from A.Y down to B.Y, the last one cut to what is
// left. `step` gets the band's buffer (sized W by the band's rows), its first row and its rows.
// A picture without pixels (W or H not positive) moves nothing; one too wide to band is damaged.
template <typename Step>
void ForEachBand(const Rect& bounds, Step step) {
  const int width = bounds.bx - bounds.ax;
  const int height = bounds.by - bounds.ay;
  if (width > kMaxPictureWidth) FailDamagedDataFile();
  // The original loops from A.Y until y equals B.Y; a Rect with no rows would never get there.
  if (width <= 0 || height <= 0) return;
  const int band_rows = kPictureBandBytes / (2 * width);
  ImageBlock band(std::size_t(band_rows) * width);
  for (int y = bounds.ay; y != bounds.by;) {
    const int rows = y + band_rows >= bounds.by ? bounds.by - y : band_rows;
    band.SetSize(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows));
    step(band, y, rows);
    y += rows;
  }
}

// The conversion's inner loop, kept apart so that it compiles the same wherever it is called
// from. Its start is put on a 64-byte boundary: on some processors a loop this short runs at
// half speed when it happens to straddle two instruction-cache lines, which otherwise depends
// on where the linker puts the function. Eight pixels go at a time as one store (one check of
// the store, not eight, in a build that checks every access), the rest one by one; each is
// written as its two bytes, so the pixels may start at any byte of the Arena.
ZEMRAK_ALIGN_LOOPS [[gnu::noinline]] void LookUpPixels(const std::uint8_t* __restrict indices,
                                                       std::size_t count,
                                                       const Pixel* __restrict colours,
                                                       std::uint8_t* __restrict pixels) {
  std::size_t i = 0;
  for (; i + kPixelLanes <= count; i += kPixelLanes) {
    StoreLanes(LookUpLanes(indices + i, colours), pixels + sizeof(Pixel) * i);
  }
  for (; i < count; ++i) {
    std::memcpy(pixels + sizeof(Pixel) * i, &colours[indices[i]], sizeof(Pixel));
  }
}

// Where in its buffer a band that moves to or from `position` of the Arena starts, in elements of
// `element_bytes`: at the same
// offset from a 16-byte boundary as the band's place in the Arena (whose block starts on one, as
// every allocation does). A band copied between two addresses a few bytes apart modulo the page
// size takes the processor's fast string copy many times as long on some processors (10-20x
// seen here); two addresses at the same offset from 16-byte boundaries never are. A pixel band
// starts on an even offset (`element_bytes` 2).
constexpr std::size_t kBandAlignment = 16;
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= kBandAlignment);
std::size_t BandStart(std::int64_t position, std::size_t element_bytes) {
  return static_cast<std::size_t>(position) % kBandAlignment / element_bytes;
}

// The bands of one conversion: `band_rows` whole rows each, the last one cut to the rows left.
// A band's index bytes lie at `source` + done, its pixels at `destination` + 2 done, where done
// counts the pixels of the bands before it.
struct ConversionBands {
  std::int64_t source;
  std::int64_t destination;
  std::int64_t width;
  std::int64_t pixel_count;
  std::int64_t band_rows;

  // The pixels of the band after `done` pixels, 0 when they are all done.
  std::int64_t PixelsFrom(std::int64_t done) const {
    return done < pixel_count ? std::min(band_rows, (pixel_count - done) / width) * width : 0;
  }
};

// The index bytes a band's move reads: its count rounded down to even. The last byte of a band of
// odd size stays unread and converts what the index buffer holds there.
constexpr std::int64_t ReadPart(std::int64_t count) { return count & ~std::int64_t{1}; }

// A block of extended memory locked for the life of the object; empty when the lock was refused.
class LockedBlock {
 public:
  explicit LockedBlock(XmsHandle handle) : handle_(handle), memory_(XmsLock(handle)) {}
  ~LockedBlock() {
    if (!memory_.empty()) XmsUnlock(handle_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  std::span<std::uint8_t> Memory() const { return memory_; }

 private:
  XmsHandle handle_;
  std::span<std::uint8_t> memory_;
};

// Converts every band straight from the Arena's block into it, reading each index byte once and
// writing each pixel once. That gives the very bytes the band moves give when each of their moves
// would succeed (every band inside the block) and no band's pixels fall on its own index bytes
// (which its move would have read before they were overwritten); bands still go in order, so a
// band reads what the bands before it wrote. The byte a band of odd size leaves unread converts
// what the index buffer would hold there: 0 as the buffer starts cleared, or what an earlier,
// larger band read at that place. Answers false, having converted nothing, when it cannot.
bool ConvertInBlock(const ConversionBands& bands, const Pixel* colours) {
  XmsStream& arena = Arena();
  // Without bands the moves leave the driver's last answer as it was; so does this, by not asking.
  if (!arena.Ok || bands.pixel_count == 0) return false;
  const LockedBlock lock(arena.Handle);
  const std::span<std::uint8_t> block = lock.Memory();
  if (block.empty()) return false;
  const auto size = static_cast<std::int64_t>(block.size());
  for (std::int64_t done = 0, count; (count = bands.PixelsFrom(done)) > 0; done += count) {
    const std::int64_t from = bands.source + done;
    const std::int64_t read_end = from + ReadPart(count);
    const std::int64_t to = bands.destination + 2 * done;
    const std::int64_t to_end = to + 2 * count;
    const bool inside = from >= 0 && read_end <= size && to >= 0 && to_end <= size;
    const bool apart = to_end <= from || read_end <= to;
    if (!inside || !apart) return false;
  }
  std::uint8_t unread = 0;
  for (std::int64_t done = 0, count; (count = bands.PixelsFrom(done)) > 0;) {
    const std::uint8_t* indices = block.data() + bands.source + done;
    std::uint8_t* pixels = block.data() + bands.destination + 2 * done;
    const std::int64_t read = ReadPart(count);
    LookUpPixels(indices, static_cast<std::size_t>(read), colours, pixels);
    if (read != count) LookUpPixels(&unread, 1, colours, pixels + 2 * read);
    done += count;
    // Bands only shrink, so the next one's unread byte lies at or before this one's.
    const std::int64_t next = bands.PixelsFrom(done);
    if (next % 2 != 0 && next - 1 < read) unread = indices[next - 1];
  }
  return true;
}

// Converts band by band through two buffers in ordinary memory: each band's index bytes are moved
// out of the Arena, looked up, and its pixels moved back in, each move with its own rules (a
// refused one leaves the buffer or the Arena as it was).
void ConvertThroughBuffers(const ConversionBands& bands, const Pixel* colours) {
  XmsStream& arena = Arena();
  // The index band starts cleared: a band of an odd byte count leaves its last byte unread (one
  // transfer moves whole words), and a refused read leaves what the buffer held. The pixel band is
  // written whole before it is moved. Both have room to start at any of the 16 byte offsets a band
  // of the Arena may have (see BandStart).
  const auto index_storage = std::make_unique<std::uint8_t[]>(kConvertBufferBytes + kBandAlignment);
  const auto pixel_storage =
      std::make_unique_for_overwrite<std::uint8_t[]>(kConvertBufferBytes - 4 + kBandAlignment);
  // Placed for the first band; the bands of a picture as wide as the screen (50 rows) all move by
  // whole multiples of 16 bytes. The buffers stay where they are for every band, so that what a
  // band leaves unread shows what the buffer held before, as in one fixed buffer.
  std::uint8_t* const index_band = index_storage.get() + BandStart(bands.source, 1);
  std::uint8_t* const pixel_band =
      pixel_storage.get() + sizeof(Pixel) * BandStart(bands.destination, sizeof(Pixel));
  for (std::int64_t done = 0, count; (count = bands.PixelsFrom(done)) > 0; done += count) {
    const auto band_pixels = static_cast<std::size_t>(count);
    arena.Seek(static_cast<std::int32_t>(bands.source + done));
    arena.Read({index_band, band_pixels});
    // A band's rows lie one after another in both buffers: one run over all its pixels.
    LookUpPixels(index_band, band_pixels, colours, pixel_band);
    arena.Seek(static_cast<std::int32_t>(bands.destination + 2 * done));
    arena.Write({pixel_band, band_pixels * sizeof(Pixel)});
  }
}

void DrawBands(std::int32_t position, bool transparent, Point offset) {
  const Rect bounds = ReadBounds(position);
  std::int32_t next = position + static_cast<std::int32_t>(kBoundsBytes);
  ForEachBand(bounds, [&](ImageBlock& band, int y, int) {
    Arena().Seek(next);
    Arena().Read(PixelBytes(band, band.PixelCount()));
    next = Arena().Position;
    if (transparent) {
      PutImageTransparent(static_cast<std::int16_t>(bounds.ax + offset.x),
                          static_cast<std::int16_t>(y + offset.y), band);
    } else {
      PutImage(bounds.ax, static_cast<std::int16_t>(y), band);
    }
  });
}

}  // namespace

std::int32_t LoadPicture(std::int32_t offset) {
  const std::int32_t position = Arena().GetSize();
  Arena().Seek(position + kLoadGapBytes);
  Arena().LoadCompressed(kDataFileName, offset);
  ConvertPicture(position + kLoadGapBytes, position);
  return position;
}

void ConvertPicture(std::int32_t source, std::int32_t destination) {
  XmsStream& arena = Arena();
  std::array<std::uint8_t, 4> header{};
  arena.Seek(source);
  arena.Read(header);
  const std::int32_t width = header[0] | header[1] << 8;
  const std::int32_t height = header[2] | header[3] << 8;
  const std::int64_t pixel_count = std::int64_t{width} * height;
  // A picture too wide for whole-row bands, or larger than the Arena could hold, is damaged.
  if (width == 0 || width > kMaxPictureWidth ||
      destination + std::int64_t{kBoundsBytes} + 2 * pixel_count > kArenaBytes) {
    FailDamagedDataFile();
  }

  std::array<std::uint8_t, kPaletteBytes> palette{};
  arena.Seek(static_cast<std::int32_t>(source + 4 + pixel_count));
  arena.Read(palette);
  std::array<Pixel, 256> colours;
  for (std::size_t k = 0; k < colours.size(); ++k) {
    colours[k] = PaletteToPixel(palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]);
  }
  // The Bounds hold W and H as the stored words.
  WriteBounds(destination,
              Rect{0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)});
  const ConversionBands bands{.source = source + std::int64_t{4},
                              .destination = destination + std::int64_t{kBoundsBytes},
                              .width = width,
                              .pixel_count = pixel_count,
                              .band_rows = std::min(kConvertBandBytes / width, height)};
  if (!ConvertInBlock(bands, colours.data())) ConvertThroughBuffers(bands, colours.data());
  arena.Seek(static_cast<std::int32_t>(destination + kBoundsBytes + 2 * pixel_count));
  arena.Truncate();
}

void DrawPicture(std::int32_t position) { DrawBands(position, false, Point{}); }

void DrawPictureTransparent(std::int32_t position, Point offset) {
  DrawBands(position, true, offset);
}

void ExtractRegion(std::int32_t position, Rect region, ImageBlock& image) {
  const Rect bounds = ReadBounds(position);
  const std::int64_t picture_width = bounds.bx - bounds.ax;
  const int w = std::max(region.bx - region.ax, 0);
  const int h = std::max(region.by - region.ay, 0);
  image.SetSize(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
  if (w == 0 || h == 0) return;
  std::int64_t row_at =
      position + std::int64_t{kBoundsBytes} + 2 * (region.ay * picture_width + region.ax);
  const std::int64_t row_bytes = 2 * std::int64_t{w};
  for (int r = 0; r < h; ++r, row_at += 2 * picture_width) {
    Pixel* row = image.Row(r);
    // Only the part of the row that lies inside the Arena's block is read; the rest reads as 0.
    const std::int64_t from = std::clamp<std::int64_t>(row_at, 0, kArenaBytes);
    const std::int64_t to = std::clamp<std::int64_t>(row_at + row_bytes, 0, kArenaBytes);
    if (from != row_at || to != row_at + row_bytes) std::fill_n(row, w, kTransparent);
    // Whole pixels only: a row that starts at an odd byte before the block keeps its alignment.
    const std::int64_t skip_pixels = (from - row_at + 1) / 2;
    const std::int64_t first = row_at + 2 * skip_pixels;
    const std::int64_t count = (to - first) / 2;
    if (count <= 0) continue;
    // One transfer moves at most a word's count of bytes.
    std::uint8_t* into = reinterpret_cast<std::uint8_t*>(row + skip_pixels);
    Arena().Seek(static_cast<std::int32_t>(first));
    for (std::size_t left = std::size_t(count) * 2; left > 0;) {
      const std::size_t chunk = std::min<std::size_t>(left, 0xFFFE);
      Arena().Read({into, chunk});
      into += chunk;
      left -= chunk;
    }
  }
}

std::int32_t SaveScreenRegion(Rect region) {
  const std::int32_t position = Arena().GetSize();
  WriteBounds(position, region);
  std::int32_t next = Arena().Position;
  ForEachBand(region, [&](ImageBlock& band, int y, int rows) {
    GetImage(region.ax, static_cast<std::int16_t>(y), band.Width(),
             static_cast<std::uint16_t>(rows), band);
    Arena().Seek(next);
    Arena().Write(PixelBytes(band, band.PixelCount()));
    next = Arena().Position;
  });
  return position;
}

std::int32_t DerivePicture(std::int32_t position) {
  const std::int32_t derived = Arena().GetSize();
  const Rect bounds = ReadBounds(position);
  WriteBounds(derived, bounds);
  std::int32_t next_source = position + static_cast<std::int32_t>(kBoundsBytes);
  std::int32_t next_destination = Arena().Position;
  ForEachBand(bounds, [&](ImageBlock& band, int, int) {
    Arena().Seek(next_source);
    Arena().Read(PixelBytes(band, band.PixelCount()));
    next_source = Arena().Position;
    DarkenImage(0, 0, band.Width(), band.Height(), band);
    Arena().Seek(next_destination);
    Arena().Write(PixelBytes(band, band.PixelCount()));
    next_destination = Arena().Position;
  });
  return derived;
}

}  // namespace zemrak
