/*
 * Walks the chunks of a FLIC animation and decodes each frame over the one before. Init reads the
 * header and leaves position_ behind it; NextFrame then skips to a frame chunk, loads its
 * sub-chunks one by one into the chunk buffer and lets a ChunkDecoder apply them to the caller's
 * pixels and the kept palette. A fault inside a sub-chunk is recorded and decoding goes on, while
 * Stop ends the animation until the next Init. The record of written pixels carries over between
 * frames, so it only fits when the same buffer is passed each time.
 */
#include "flic/flic_decoder.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "format/byte_reader.h"
#include "runtime/dos_file.h"

namespace zemrak {

std::size_t FlicBytesSource::ReadAt(std::int64_t position, std::span<std::uint8_t> buffer) {
  // Testing the position first keeps the subtraction below from wrapping.
  if (position < 0 || static_cast<std::uint64_t>(position) >= bytes_.size()) return 0;
  const std::size_t n = std::min(buffer.size(), bytes_.size() - static_cast<std::size_t>(position));
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position), n, buffer.begin());
  return n;
}

namespace {

// The data file, opened read-only for as long as the decoder runs.
class DataFileSource final : public FlicSource {
 public:
  explicit DataFileSource(const std::string& name) { file_.Open(name); }
  std::size_t ReadAt(std::int64_t position, std::span<std::uint8_t> buffer) override {
    file_.Seek(position);
    std::size_t got = 0;
    // One read may deliver less than asked, so reading goes on until the buffer is full or nothing
    // more comes.
    while (got < buffer.size()) {
      const std::size_t n = file_.ReadSome(buffer.subspan(got));
      if (n == 0) break;
      got += n;
    }
    return got;
  }

 private:
  DosFile file_;
};

}  // namespace

// The pixels written since the frame buffer was last all 0, so that clearing it (BLACK) costs no
// more than those writes did; past 64,000 of them it is simply the whole buffer. A fresh decoder
// knows nothing of the caller's buffer, so its first clear is a whole one.
class FlicDirtyPixels {
 public:
  // The list never grows beyond this, and clear() keeps the capacity, so Add does not reallocate.
  FlicDirtyPixels() { positions_.reserve(kFlicMaxPixels); }
  void Add(std::size_t from, std::size_t to) {
    if (whole_) return;
    // Entries are counted, not distinct pixels: one written twice takes two places. With 63,990
    // entries a range of 10 still fits, while 11 switches to clearing the whole buffer.
    if (to - from > kFlicMaxPixels - positions_.size()) {
      whole_ = true;
      positions_.clear();
      return;
    }
    for (std::size_t pos = from; pos < to; ++pos) {
      positions_.push_back(static_cast<std::uint32_t>(pos));
    }
  }
  void Clear(std::span<std::uint8_t> pixels) {
    if (whole_) {
      std::fill(pixels.begin(), pixels.end(), 0);
    } else {
      for (std::uint32_t pos : positions_) pixels[pos] = 0;
    }
    // The buffer is all 0 now, so recording starts again from an empty list.
    whole_ = false;
    positions_.clear();
  }
  void Reset() {
    whole_ = true;
    positions_.clear();
  }

 private:
  std::vector<std::uint32_t> positions_;
  bool whole_ = true;
};

namespace {

// Decodes one sub-chunk's data into the 64,000 pixel bytes of the frame, every read and write
// bounds-checked; the first fault ends the sub-chunk with a message.
class ChunkDecoder {
 public:
  ChunkDecoder(std::span<const std::uint8_t> data, std::span<std::uint8_t> pixels,
               FlicDirtyPixels& dirty, std::span<std::uint8_t> palette, std::size_t width,
               std::size_t height)
      : data_(data),
        pixels_(pixels),
        dirty_(dirty),
        palette_(palette),
        width_(width),
        height_(height) {}

  // Empty when the sub-chunk decoded; otherwise what went wrong. BLACK is the caller's.
  std::string Decode(std::uint16_t type) {
    switch (type) {
      case FlicColor256:
        return Colours(true);
      case FlicColor64:
        // Loads the display adapter's palette only, which shows nothing in the hi-colour mode.
        return Colours(false);
      case FlicDeltaFlc:
        return DeltaFlc();
      case FlicDeltaFli:
        return DeltaFli();
      case FlicByteRun:
        return ByteRun();
      case FlicCopy:
        return Copy();
      // An unknown type changes nothing and is not reported as a problem.
      default:
        return {};
    }
  }

 private:
  bool Byte(std::uint8_t& value) {
    if (at_ >= data_.size()) return false;
    value = data_[at_++];
    return true;
  }
  bool Word(std::uint16_t& value) {
    std::uint8_t lo = 0, hi = 0;
    if (!Byte(lo) || !Byte(hi)) return false;
    value = static_cast<std::uint16_t>(lo | hi << 8);
    return true;
  }
  // The limit is the whole pixel area, not the line or the frame, so a run may continue into the
  // next line. Each write is recorded here, so a later BLACK finds it.
  bool Put(std::size_t pos, std::uint8_t value) {
    if (pos >= pixels_.size()) return false;
    pixels_[pos] = value;
    dirty_.Add(pos, pos + 1);
    return true;
  }

  std::string Colours(bool store) {
    std::uint16_t packets = 0;
    if (!Word(packets)) return "colour chunk cut short";
    std::size_t index = 0;
    for (unsigned p = 0; p < packets; ++p) {
      std::uint8_t skip = 0, count_byte = 0;
      if (!Byte(skip) || !Byte(count_byte)) return "colour chunk cut short";
      // The skip counts from the end of the previous packet: after a packet with skip 2 and count
      // 3 the index is 5, and a skip of 4 then starts at entry 9.
      index += skip;
      const std::size_t count = count_byte == 0 ? 256 : count_byte;
      for (std::size_t k = 0; k < count; ++k, ++index) {
        std::uint8_t rgb[3];
        if (!Byte(rgb[0]) || !Byte(rgb[1]) || !Byte(rgb[2])) return "colour chunk cut short";
        // Checked only when a colour is about to be stored, so an index of exactly 256 after the
        // last one is fine. Entries stored before a fault stay.
        if (index >= 256) return "colour chunk sets colours beyond entry 255";
        if (store) std::copy_n(rgb, 3, palette_.begin() + static_cast<std::ptrdiff_t>(3 * index));
      }
    }
    return {};
  }

  // Every word with its top bit set counts as a line skip, as the reader has always read them.
  std::string DeltaFlc() {
    std::uint16_t lines = 0;
    if (!Word(lines)) return "DELTA_FLC chunk cut short";
    std::size_t y = 0;
    for (unsigned line = 0; line < lines; ++line) {
      std::uint16_t word = 0;
      if (!Word(word)) return "DELTA_FLC chunk cut short";
      while (word & 0x8000) {
        // The skip is the negated signed word: 0xFFFE is -2 and moves down 2 lines. The negation
        // happens in int, so 0x8000 gives 32,768 without overflow.
        y += static_cast<std::size_t>(-static_cast<std::int16_t>(word));
        if (!Word(word)) return "DELTA_FLC chunk cut short";
      }
      // Far beyond the frame, a line's position could wrap; any such line writes outside.
      if (y > kFlicMaxPixels) y = kFlicMaxPixels;
      std::size_t pos = y * width_;
      // The first word with a clear top bit is the line's packet count.
      for (unsigned p = 0; p < word; ++p) {
        std::uint8_t skip = 0, n_byte = 0;
        if (!Byte(skip) || !Byte(n_byte)) return "DELTA_FLC chunk cut short";
        pos += skip;
        const int n = static_cast<std::int8_t>(n_byte);
        if (n >= 0) {
          // Counts are in pairs of pixels: 3 copies six bytes from the chunk, while -2 (0xFE)
          // writes the pair a, b twice.
          for (int k = 0; k < 2 * n; ++k) {
            std::uint8_t v = 0;
            if (!Byte(v)) return "DELTA_FLC chunk cut short";
            if (!Put(pos++, v)) return "DELTA_FLC chunk writes outside the frame buffer";
          }
        } else {
          std::uint8_t a = 0, b = 0;
          if (!Byte(a) || !Byte(b)) return "DELTA_FLC chunk cut short";
          for (int k = 0; k < -n; ++k) {
            if (!Put(pos++, a) || !Put(pos++, b)) {
              return "DELTA_FLC chunk writes outside the frame buffer";
            }
          }
        }
      }
      ++y;
    }
    return {};
  }

  std::string DeltaFli() {
    std::uint16_t skip_lines = 0, lines = 0;
    if (!Word(skip_lines) || !Word(lines)) return "DELTA_FLI chunk cut short";
    // The first word is the first line to change, the second how many lines follow. The sum is
    // taken in size_t, so two 16-bit values cannot wrap it.
    for (std::size_t y = skip_lines; y < std::size_t{skip_lines} + lines; ++y) {
      std::uint8_t packets = 0;
      if (!Byte(packets)) return "DELTA_FLI chunk cut short";
      std::size_t pos = y * width_;
      for (unsigned p = 0; p < packets; ++p) {
        std::uint8_t skip = 0, n_byte = 0;
        if (!Byte(skip) || !Byte(n_byte)) return "DELTA_FLI chunk cut short";
        pos += skip;
        // Counts here are single pixels: 3 copies three bytes, and -3 (0xFD) repeats one byte
        // three times. A count of 0 takes no data byte.
        const int n = static_cast<std::int8_t>(n_byte);
        std::uint8_t v = 0;
        if (n < 0 && !Byte(v)) return "DELTA_FLI chunk cut short";
        for (int k = 0; k < (n < 0 ? -n : n); ++k) {
          if (n >= 0 && !Byte(v)) return "DELTA_FLI chunk cut short";
          if (!Put(pos++, v)) return "DELTA_FLI chunk writes outside the frame buffer";
        }
      }
    }
    return {};
  }

  // A line's packet count as stored; a line of count 0 keeps its pixels.
  std::string ByteRun() {
    for (std::size_t y = 0; y < height_; ++y) {
      std::uint8_t packets = 0;
      if (!Byte(packets)) return "BYTE_RUN chunk cut short";
      // Each line starts at its own offset, so packets that fall short of the width or run past it
      // do not shift the lines below.
      std::size_t pos = y * width_;
      for (unsigned p = 0; p < packets; ++p) {
        std::uint8_t n_byte = 0;
        if (!Byte(n_byte)) return "BYTE_RUN chunk cut short";
        // The sign means the opposite of DELTA_FLI: 3 repeats one byte three times, and -3 copies
        // three bytes. A count of 0 still consumes its value byte.
        const int n = static_cast<std::int8_t>(n_byte);
        std::uint8_t v = 0;
        if (n >= 0 && !Byte(v)) return "BYTE_RUN chunk cut short";
        for (int k = 0; k < (n < 0 ? -n : n); ++k) {
          if (n < 0 && !Byte(v)) return "BYTE_RUN chunk cut short";
          if (!Put(pos++, v)) return "BYTE_RUN chunk writes outside the frame buffer";
        }
      }
    }
    return {};
  }

  // The old reader's rule copies 64,000 bytes whatever the chunk holds; only the bytes it holds are
  // copied here, and never more than the frame buffer's pixels.
  std::string Copy() {
    // The copy comes before the size checks, so a chunk of the wrong size still shows what it
    // holds and its bytes are recorded for BLACK.
    const std::size_t n = std::min(data_.size(), pixels_.size());
    std::copy_n(data_.begin(), n, pixels_.begin());
    dirty_.Add(0, n);
    if (data_.size() > pixels_.size()) return "FLI_COPY chunk writes outside the frame buffer";
    if (n < width_ * height_) {
      return "FLI_COPY chunk holds fewer than the frame's " + std::to_string(width_ * height_) +
             " pixels";
    }
    return {};
  }

  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
  std::span<std::uint8_t> pixels_;
  FlicDirtyPixels& dirty_;
  std::span<std::uint8_t> palette_;
  std::size_t width_;
  std::size_t height_;
};

}  // namespace

// Both are defined here because the unique_ptr to FlicDirtyPixels needs the complete class, which
// the header only declares.
FlicDecoder::FlicDecoder() = default;
FlicDecoder::~FlicDecoder() = default;

void FlicDecoder::Init(const std::string& file_name, std::int32_t offset, std::int32_t end_offset) {
  // The decoder owns this source; the other Init only keeps a pointer to it, which Done clears.
  owned_source_ = std::make_unique<DataFileSource>(file_name);
  Init(*owned_source_, offset, end_offset);
}

void FlicDecoder::Init(FlicSource& source, std::int64_t offset, std::int32_t end_offset) {
  source_ = &source;
  end_offset_ = end_offset;
  problems_.clear();
  frame_offset_ = -1;
  end_chunk_offset_ = -1;
  chunk_buffer_.assign(kFlicChunkBufferBytes, 0);
  palette_.assign(kPaletteBytes, 0);
  if (!dirty_) dirty_ = std::make_unique<FlicDirtyPixels>();
  // The new animation may come with another buffer, so nothing recorded earlier can be relied on.
  dirty_->Reset();
  header_ = FlicHeader{};
  Width = Height = 0;
  // This must come before the checks below, since Stop sets it back to true.
  ended_ = false;
  std::array<std::uint8_t, FlicHeader::kBytes> bytes{};
  if (offset < 0 || source.ReadAt(offset, bytes) < bytes.size()) {
    Stop(offset, "animation header lies outside the file");
    return;
  }
  header_ = FlicHeader::Parse(bytes);
  Width = header_.Width;
  Height = header_.Height;
  position_ = offset + static_cast<std::int64_t>(FlicHeader::kBytes);
  // Multiplied in size_t, as two 16-bit sizes can overflow an int. 320 x 200 is exactly 64,000 and
  // passes; 640 x 400 stops, with Width, Height and the header still readable.
  if (std::size_t{Width} * Height > kFlicMaxPixels) {
    Stop(offset + static_cast<std::int64_t>(FlicHeader::Layout::Width.Offset),
         "frame of " + std::to_string(Width) + " x " + std::to_string(Height) +
             " exceeds 64000 pixels");
  }
}

void FlicDecoder::Stop(std::int64_t at, std::string message) {
  problems_.push_back({at, std::move(message)});
  ended_ = true;
}

// The count returned is what the file really held, so callers can tell a cut header from one that
// contains zeros.
std::size_t FlicDecoder::ReadZeroFilled(std::int64_t at, std::span<std::uint8_t> into) {
  const std::size_t got = source_->ReadAt(at, into);
  std::fill(into.begin() + static_cast<std::ptrdiff_t>(got), into.end(), 0);
  return got;
}

bool FlicDecoder::NextFrame(std::span<std::uint8_t> frame) {
  // Checked before the end test, so a buffer that is too small throws even when no frame is left.
  if (frame.size() < kFlicFrameBufferBytes) {
    throw std::logic_error("FLIC frame buffer smaller than a frame");
  }
  // ended_ starts out true, so a call before Init, or after Done, also answers false.
  if (ended_ || source_ == nullptr) return false;
  // The span skips the four size bytes and is 64,000 long whatever the frame's size, so in a
  // smaller frame it also covers the palette.
  const std::span<std::uint8_t> pixels = frame.subspan(4, kFlicMaxPixels);
  std::int64_t p = position_;
  for (;;) {
    std::array<std::uint8_t, FlicChunkHeader::kBytes> bytes{};
    const std::size_t got = ReadZeroFilled(p, bytes);
    const FlicChunkHeader chunk = FlicChunkHeader::Parse(bytes);
    // The size is a signed longint: one past 2 GB moves backwards.
    const std::int64_t next = p + static_cast<std::int32_t>(chunk.Size);
    if (chunk.Type != kFlicFrameType) {
      // This is the normal end, so it is tested before the problems below. With end_offset_ 5000,
      // a chunk at 4900 of 100 bytes ends the animation, while one of 50 bytes is skipped. Frame
      // chunks are not compared with end_offset_ and are decoded even beyond it.
      if (next >= end_offset_) {
        end_chunk_offset_ = p;
        ended_ = true;
        return false;
      }
      // A header of zeros would also fail the next test; testing here first gives the message that
      // names the file's end.
      if (got == 0) {
        Stop(p, "animation reaches the end of the file before a chunk that ends at or beyond " +
                    std::to_string(end_offset_));
        return false;
      }
      if (next <= p) {
        Stop(p, "chunk of " + std::to_string(static_cast<std::int32_t>(chunk.Size)) +
                    " bytes: the animation never ends");
        return false;
      }
      p = next;
      continue;
    }
    if (next <= p) {
      Stop(p, "frame chunk of " + std::to_string(static_cast<std::int32_t>(chunk.Size)) +
                  " bytes: the animation never ends");
      return false;
    }
    // Set before the sub-chunks are read, so it also names a frame that then ends on a problem.
    frame_offset_ = p;
    std::int64_t q = p + static_cast<std::int64_t>(FlicChunkHeader::kBytes);
    // The frame chunk's size alone decides how many sub-chunks are read. One that starts before
    // next is decoded even when it runs past it.
    while (q < next) {
      std::array<std::uint8_t, FlicSubChunkHeader::kBytes> sub_bytes{};
      const std::size_t sub_got = ReadZeroFilled(q, sub_bytes);
      const FlicSubChunkHeader sub = FlicSubChunkHeader::Parse(sub_bytes);
      const auto sub_size = static_cast<std::int32_t>(sub.Size);
      // Tested before the size, because a cut header has zeros in its missing bytes and its size
      // means nothing.
      if (sub_got < sub_bytes.size()) {
        Stop(q, "the file ends inside a frame");
        return false;
      }
      // Signed, so a stored 0xFFFFFFFA counts as -6 and is caught too. Past this point q always
      // moves forward and the subtraction below cannot wrap.
      if (sub_size < static_cast<std::int32_t>(FlicSubChunkHeader::kBytes)) {
        Stop(q, "sub-chunk of " + std::to_string(sub_size) + " bytes: the frame never ends");
        return false;
      }
      const std::size_t data_bytes =
          static_cast<std::size_t>(sub_size) - FlicSubChunkHeader::kBytes;
      // A sub-chunk of 70,000 bytes has 69,994 of data: 65,520 are loaded and the remaining 4,474
      // are passed over when q moves on.
      const std::size_t wanted = std::min(data_bytes, kFlicChunkBufferBytes);
      const std::span<std::uint8_t> data(chunk_buffer_.data(), wanted);
      const std::int64_t data_at = q + static_cast<std::int64_t>(FlicSubChunkHeader::kBytes);
      if (source_->ReadAt(data_at, data) < wanted) {
        Stop(q, "the file ends inside a frame");
        return false;
      }
      if (data_bytes > kFlicChunkBufferBytes) {
        problems_.push_back({q, "sub-chunk of " + std::to_string(sub_size) +
                                    " bytes is larger than the 65520-byte chunk buffer; the rest "
                                    "is skipped"});
      }
      if (sub.Type == FlicBlack) {
        // Only what was written since the buffer was last black: a sub-chunk of six bytes would
        // otherwise cost 64,000 writes, and a damaged frame can hold any number of them.
        dirty_->Clear(pixels);
      } else {
        // A new decoder for each sub-chunk starts reading at its first byte, while palette_ and
        // the dirty record live on in FlicDecoder.
        ChunkDecoder decoder(data, pixels, *dirty_, palette_, Width, Height);
        std::string error = decoder.Decode(sub.Type);
        // What was written before the fault stays, and the next sub-chunk is still decoded.
        if (!error.empty()) problems_.push_back({q, std::move(error)});
      }
      // The stored size moves q, not the bytes decoded, so a fault does not disturb where the next
      // sub-chunk is found.
      q += sub_size;
    }
    PutU16(frame, 0, Width);
    PutU16(frame, 2, Height);
    const std::size_t palette_at = std::size_t{Width} * Height;
    // Copied for every frame, even without new colours, because in a frame below 64,000 pixels a
    // BLACK or a stray run can overwrite it.
    std::copy(palette_.begin(), palette_.end(),
              frame.begin() + 4 + static_cast<std::ptrdiff_t>(palette_at));
    // The palette lies over pixel bytes a later BLACK must clear.
    if (palette_at < kFlicMaxPixels) {
      // Only the part inside the pixel area is recorded: for 318 x 200 the palette starts at
      // 63,600, so 400 bytes count and the rest lies behind the area BLACK clears.
      dirty_->Add(palette_at, std::min(kFlicMaxPixels, palette_at + kPaletteBytes));
    }
    // Moved only once the frame is complete; the next call starts at the chunk behind it.
    position_ = next;
    return true;
  }
}

// Assigning empty vectors frees their memory, which clear() would not. The header, sizes and
// problems stay readable, and a new Init allocates the buffers again.
void FlicDecoder::Done() {
  owned_source_.reset();
  source_ = nullptr;
  chunk_buffer_ = {};
  palette_ = {};
  ended_ = true;
}

}  // namespace zemrak
