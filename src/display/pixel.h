// Pixel and ImageBlock: the one pixel format of the screen and the off-screen image every
// drawing primitive works on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zemrak {

// 16-bit hi-colour value 0RRRRRGGGGGBBBBB. 0 is the transparent value of every transparent copy;
// any other value, 0x8000 included, is opaque. Bit 15 is kept and compared but not shown.
using Pixel = std::uint16_t;

inline constexpr Pixel kTransparent = 0;

// Eight pixels side by side, for the loops that treat every pixel alike: an operation works on
// each lane, and a comparison of two gives all ones in each lane where it holds. Lanes are loaded
// from and stored to memory of any alignment; the helpers are always inlined, so that a loop of
// them compiles to the lane operations themselves in every build.
using PixelLanes = Pixel __attribute__((vector_size(16)));
inline constexpr std::size_t kPixelLanes = sizeof(PixelLanes) / sizeof(Pixel);

[[gnu::always_inline]] inline PixelLanes LoadLanes(const void* from) {
  PixelLanes lanes;
  std::memcpy(&lanes, from, sizeof lanes);
  return lanes;
}

[[gnu::always_inline]] inline void StoreLanes(const PixelLanes& lanes, void* to) {
  std::memcpy(to, &lanes, sizeof lanes);
}

// The colours of the eight palette indices at `indices`.
[[gnu::always_inline]] inline PixelLanes LookUpLanes(const std::uint8_t* indices,
                                                     const Pixel* colours) {
  std::uint8_t k[kPixelLanes];
  std::memcpy(k, indices, sizeof k);
  return PixelLanes{colours[k[0]], colours[k[1]], colours[k[2]], colours[k[3]],
                    colours[k[4]], colours[k[5]], colours[k[6]], colours[k[7]]};
}

// Sets `count` pixels from `pixels` on to kTransparent, as one fill of memory.
inline void ClearPixels(Pixel* pixels, std::size_t count) {
  static_assert(kTransparent == 0, "a cleared pixel's bytes are all 0");
  std::memset(pixels, 0, count * sizeof(Pixel));
}

// An image in ordinary memory: width, height, then the pixels row by row. The creator decides its
// capacity once; SetSize (and the primitives that write the header) only choose a width and a
// height whose product fits that capacity, so no primitive ever allocates, and no header can claim
// more pixels than the storage holds.
class ImageBlock {
 public:
  ImageBlock() = default;
  // Storage for capacity_pixels pixels, all 0; the header says 0 x 0.
  explicit ImageBlock(std::size_t capacity_pixels) : pixels_(capacity_pixels, 0) {}
  // Storage for exactly width x height pixels, all 0, with that header.
  ImageBlock(std::uint16_t width, std::uint16_t height)
      : width_(width), height_(height), pixels_(std::size_t{width} * height, 0) {}

  std::uint16_t Width() const { return width_; }
  std::uint16_t Height() const { return height_; }
  std::size_t Capacity() const { return pixels_.size(); }
  std::size_t PixelCount() const { return std::size_t{width_} * height_; }
  // 4 + 2 * width * height: the bytes the image's header and pixels take.
  std::size_t SizeBytes() const { return 4 + 2 * PixelCount(); }

  bool Fits(std::uint16_t width, std::uint16_t height) const {
    return std::size_t{width} * height <= pixels_.size();
  }
  // Writes the header. A size beyond the capacity can only come from a damaged data file (every
  // caller sizes its images from the sizes it draws), so it ends the program with that failure.
  void SetSize(std::uint16_t width, std::uint16_t height);

  Pixel* Pixels() { return pixels_.data(); }
  const Pixel* Pixels() const { return pixels_.data(); }
  Pixel* Row(int y) { return pixels_.data() + std::size_t(y) * width_; }
  const Pixel* Row(int y) const { return pixels_.data() + std::size_t(y) * width_; }
  Pixel& At(int x, int y) { return pixels_[std::size_t(y) * width_ + x]; }
  Pixel At(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

 private:
  std::uint16_t width_ = 0;
  std::uint16_t height_ = 0;
  std::vector<Pixel> pixels_;
};

}  // namespace zemrak
