/*
 * Decodes FLIC animations held in memory and encodes new ones. Decoding walks the top-level chunks
 * behind the header, hands every sub-chunk of a frame to a fresh ChunkDecoder, and copies pixels
 * and palette into a picture once the whole frame has decoded. Pixel buffer, palette and dirty
 * record live across frames, because a delta changes only part of what the frame before left.
 * Encoding lays each picture on a fixed canvas, codes it whole or against the canvas before, and
 * closes with an end chunk. A decoding fault is recorded and keeps the frames already finished;
 * the encoder throws on input it cannot take.
 */
#include "animation/flic_format.h"

#include <algorithm>
#include <stdexcept>

#include "format/byte_reader.h"

namespace zemrak {

// The fixed-extent span guarantees 128 bytes, so the reads, the last of which ends at byte 88,
// need no check. Values are taken as they stand: neither the magic nor the frame count is tested
// here or in DecodeFlicAnimation.
FlicHeader FlicHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  FlicHeader header;
  header.Size = static_cast<std::uint32_t>(in.I32(0));
  header.Magic = in.U16(4);
  header.Frames = in.U16(6);
  header.Width = in.U16(8);
  header.Height = in.U16(10);
  header.Depth = in.U16(12);
  header.Flags = in.U16(14);
  header.Speed = static_cast<std::uint32_t>(in.I32(16));
  header.OFrame1 = static_cast<std::uint32_t>(in.I32(80));
  header.OFrame2 = static_cast<std::uint32_t>(in.I32(84));
  return header;
}

// Mirrors the offsets in Parse; a field moved in one must move in the other. EncodeFlc also
// patches offsets 0 and 84 directly.
void FlicHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  const std::size_t start = out.size();
  // Growing with zeros first leaves the fields not written below, bytes 20 to 79 and 88 to 127, at
  // 0. The span must be made after this call, since resizing may move the vector's storage.
  out.resize(start + kBytes, 0);
  const std::span<std::uint8_t> h(out.data() + start, kBytes);
  PutI32(h, 0, static_cast<std::int32_t>(Size));
  PutU16(h, 4, Magic);
  PutU16(h, 6, Frames);
  PutU16(h, 8, Width);
  PutU16(h, 10, Height);
  PutU16(h, 12, Depth);
  PutU16(h, 14, Flags);
  PutI32(h, 16, static_cast<std::int32_t>(Speed));
  PutI32(h, 80, static_cast<std::int32_t>(OFrame1));
  PutI32(h, 84, static_cast<std::int32_t>(OFrame2));
}

// Uses the first 8 of the 16 bytes and ignores the rest. The braces fill the fields in declaration
// order, so reordering the struct would silently swap them.
FlicChunkHeader FlicChunkHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  return FlicChunkHeader{static_cast<std::uint32_t>(in.I32(0)), in.U16(4), in.U16(6)};
}

void FlicChunkHeader::AppendTo(std::vector<std::uint8_t>& out) const {
  ByteWriter w(out);
  w.I32(static_cast<std::int32_t>(Size));
  w.U16(Type);
  w.U16(SubChunks);
  // Brings the 8 bytes written so far up to the 16 that kBytes promises; the first sub-chunk
  // starts right behind them.
  w.Fill(8);
}

FlicSubChunkHeader FlicSubChunkHeader::Parse(std::span<const std::uint8_t, kBytes> bytes) {
  const ByteReader in(bytes);
  return FlicSubChunkHeader{static_cast<std::uint32_t>(in.I32(0)), in.U16(4)};
}

namespace {

// The pixels written since the frame buffer was last all 0, so that clearing it costs no more
// than those writes did; past 64,000 of them it is simply the whole buffer.
class DirtyPixels {
 public:
  // Records the half-open range [from, to). Positions are not deduplicated, so a pixel written
  // twice counts twice, and the list stays at 64,000 entries or fewer. With 63,999 recorded,
  // adding two more exceeds the one place left and switches to the whole-buffer mark.
  void Add(std::size_t from, std::size_t to) {
    if (whole_) return;
    if (to - from > kFlicMaxPixels - positions_.size()) {
      whole_ = true;
      positions_.clear();
      return;
    }
    for (std::size_t pos = from; pos < to; ++pos) {
      positions_.push_back(static_cast<std::uint32_t>(pos));
    }
  }
  // Relies on every write to the buffer having been passed to Add since the last clear; an
  // unrecorded write would survive a BLACK chunk. Afterwards the record is empty again, matching
  // the all-zero buffer.
  void Clear(std::span<std::uint8_t> pixels) {
    if (whole_) {
      std::fill(pixels.begin(), pixels.end(), 0);
    } else {
      for (std::uint32_t pos : positions_) pixels[pos] = 0;
    }
    whole_ = false;
    positions_.clear();
  }

 private:
  std::vector<std::uint32_t> positions_;
  bool whole_ = false;
};

// Reads a sub-chunk's data and writes into the 64,000-byte frame buffer, both bounds-checked;
// the first fault ends the chunk with a message.
class ChunkDecoder {
 public:
  // Serves one sub-chunk: the read position starts at 0 and only moves forward. The pixels, dirty
  // record and palette belong to the caller and keep their changes after this object is gone.
  ChunkDecoder(std::span<const std::uint8_t> data, std::span<std::uint8_t> pixels,
               DirtyPixels& dirty, std::array<std::uint8_t, kPaletteBytes>& palette,
               std::size_t width, std::size_t height)
      : data_(data),
        pixels_(pixels),
        dirty_(dirty),
        palette_(palette),
        width_(width),
        height_(height) {}

  // Empty when the chunk decoded; otherwise what went wrong.
  std::string Decode(std::uint16_t type) {
    switch (type) {
      case FlicColor256:
        return Colours(true);
      // The packets are parsed and checked like those of a COLOR_256 chunk, but the palette keeps
      // its colours. A malformed chunk of this type therefore still ends the decoding.
      case FlicColor64:
        return Colours(false);
      case FlicDeltaFlc:
        return DeltaFlc();
      case FlicDeltaFli:
        return DeltaFli();
      case FlicBlack:
        // Only what was written since the buffer was last black: a chunk of six bytes would
        // otherwise cost 64,000 writes, and a damaged frame can hold any number of them.
        dirty_.Clear(pixels_);
        return {};
      case FlicByteRun:
        return ByteRun();
      case FlicCopy: {
        // The copy fills the full 64,000 bytes whatever the frame's size. A short chunk is copied
        // as far as it goes and then reported; surplus data is ignored.
        const std::size_t n = std::min(data_.size(), pixels_.size());
        std::copy_n(data_.begin(), n, pixels_.begin());
        dirty_.Add(0, n);
        if (n < pixels_.size()) return "FLI_COPY chunk holds fewer than 64000 bytes";
        return {};
      }
      // Other sub-chunk types count as decoded without their data being read, and the caller steps
      // over them by their size.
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
    // Low byte first. The short-circuit keeps the order of the two reads and leaves `value`
    // untouched when the data runs out.
    if (!Byte(lo) || !Byte(hi)) return false;
    value = static_cast<std::uint16_t>(lo | hi << 8);
    return true;
  }
  // The single way the delta and run decoders write a pixel, so both the bounds check and the
  // dirty record hold for them. The bound is the buffer, not the line: a packet that runs past the
  // right edge continues on the next line.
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
      // Skips add up across packets, counted from where the last packet stopped. With skip 2 and
      // count 3 the entries 2, 3 and 4 are set, and the next packet's skip starts from entry 5.
      index += skip;
      // A count byte cannot hold 256, so 0 stands for it; this is how one packet covers the whole
      // palette.
      const std::size_t count = count_byte == 0 ? 256 : count_byte;
      for (std::size_t k = 0; k < count; ++k, ++index) {
        std::uint8_t rgb[3];
        if (!Byte(rgb[0]) || !Byte(rgb[1]) || !Byte(rgb[2])) return "colour chunk cut short";
        if (index >= 256) return "colour chunk sets colours beyond entry 255";
        if (store) std::copy_n(rgb, 3, palette_.begin() + 3 * index);
      }
    }
    return {};
  }

  std::string DeltaFlc() {
    std::uint16_t lines = 0;
    if (!Word(lines)) return "DELTA_FLC chunk cut short";
    std::size_t y = 0;
    for (unsigned line = 0; line < lines; ++line) {
      std::uint16_t word = 0;
      if (!Word(word)) return "DELTA_FLC chunk cut short";
      // A word with the top bit set moves down by its negated value and is followed by another
      // word: 0xFFFE is -2, so two lines are skipped. Several may follow one another. Only the
      // word that ends this loop is a packet count, and `lines` counts those, not the skipped
      // lines.
      while (word & 0x8000) {
        y += static_cast<std::size_t>(-static_cast<std::int16_t>(word));
        if (!Word(word)) return "DELTA_FLC chunk cut short";
      }
      std::size_t pos = y * width_;
      for (unsigned p = 0; p < word; ++p) {
        std::uint8_t skip = 0, n_byte = 0;
        if (!Byte(skip) || !Byte(n_byte)) return "DELTA_FLC chunk cut short";
        pos += skip;
        // The sign selects the packet kind and the count is in pairs of pixels: 3 copies six bytes
        // from the data, 0xFD (-3) repeats one pair three times. A count of 0 writes nothing and
        // only applies the skip, which the encoder uses for gaps wider than 255.
        const int n = static_cast<std::int8_t>(n_byte);
        if (n >= 0) {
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
    // The first word is the number of the first changed line, and the lines after it are
    // consecutive. An unchanged line in between still needs its packet count byte of 0.
    for (std::size_t y = skip_lines; y < std::size_t{skip_lines} + lines; ++y) {
      std::uint8_t packets = 0;
      if (!Byte(packets)) return "DELTA_FLI chunk cut short";
      std::size_t pos = y * width_;
      for (unsigned p = 0; p < packets; ++p) {
        std::uint8_t skip = 0, n_byte = 0;
        if (!Byte(skip) || !Byte(n_byte)) return "DELTA_FLI chunk cut short";
        pos += skip;
        const int n = static_cast<std::int8_t>(n_byte);
        std::uint8_t v = 0;
        // Here the count is in single pixels. A negative one repeats a value read once, before the
        // loop; a positive one reads a new value for each pixel inside it.
        if (n < 0 && !Byte(v)) return "DELTA_FLI chunk cut short";
        for (int k = 0; k < (n < 0 ? -n : n); ++k) {
          if (n >= 0 && !Byte(v)) return "DELTA_FLI chunk cut short";
          if (!Put(pos++, v)) return "DELTA_FLI chunk writes outside the frame buffer";
        }
      }
    }
    return {};
  }

  std::string ByteRun() {
    // Covers every line from the top without skips, so it needs nothing from the frame before. The
    // packets alone decide how many pixels a line gets; their sum is not compared with the width.
    for (std::size_t y = 0; y < height_; ++y) {
      std::uint8_t packets = 0;
      if (!Byte(packets)) return "BYTE_RUN chunk cut short";
      std::size_t pos = y * width_;
      for (unsigned p = 0; p < packets; ++p) {
        std::uint8_t n_byte = 0;
        if (!Byte(n_byte)) return "BYTE_RUN chunk cut short";
        const int n = static_cast<std::int8_t>(n_byte);
        std::uint8_t v = 0;
        // The signs are the reverse of DELTA_FLI: 5 repeats one value five times, 0xFB (-5) copies
        // five values. A count of 0 still consumes its value byte.
        if (n >= 0 && !Byte(v)) return "BYTE_RUN chunk cut short";
        for (int k = 0; k < (n < 0 ? -n : n); ++k) {
          if (n < 0 && !Byte(v)) return "BYTE_RUN chunk cut short";
          if (!Put(pos++, v)) return "BYTE_RUN chunk writes outside the frame buffer";
        }
      }
    }
    return {};
  }

  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
  std::span<std::uint8_t> pixels_;
  DirtyPixels& dirty_;
  std::array<std::uint8_t, kPaletteBytes>& palette_;
  std::size_t width_;
  std::size_t height_;
};

}  // namespace

FlicDecodeResult DecodeFlicAnimation(std::span<const std::uint8_t> file, std::int64_t offset,
                                     std::int32_t end_offset, std::size_t max_frames) {
  FlicDecodeResult result;
  const auto file_size = static_cast<std::int64_t>(file.size());
  const auto problem = [&](std::int64_t at, std::string message) {
    result.Problems.emplace_back(at, std::move(message));
  };
  // The sign is tested first, because the offset is converted to an unsigned index for the subspan
  // below.
  if (offset < 0 || offset + static_cast<std::int64_t>(FlicHeader::kBytes) > file_size) {
    problem(offset, "animation header lies outside the file");
    return result;
  }
  result.Header =
      FlicHeader::Parse(file.subspan(static_cast<std::size_t>(offset)).first<FlicHeader::kBytes>());
  const std::size_t width = result.Header.Width, height = result.Header.Height;
  // Zero width or height passes this test and gives frames without pixels. The product of two
  // 16-bit values cannot overflow a 64-bit size.
  if (width * height > kFlicMaxPixels) {
    problem(offset + 8, "frame of " + std::to_string(width) + " x " + std::to_string(height) +
                            " exceeds 64000 pixels");
    return result;
  }
  // Full size even for small frames, since BLACK and FLI_COPY work on all 64,000 bytes. It starts
  // at 0 to match the empty dirty record.
  std::vector<std::uint8_t> pixels(kFlicMaxPixels, 0);
  DirtyPixels dirty;
  std::array<std::uint8_t, kPaletteBytes> palette{};
  std::int64_t p = offset + static_cast<std::int64_t>(FlicHeader::kBytes);
  for (;;) {
    if (p + static_cast<std::int64_t>(FlicChunkHeader::kBytes) > file_size) {
      // Reads past the end give zeros: a chunk of size 0 that ends the animation only when it
      // already stands at or beyond the end offset.
      if (p >= end_offset) {
        result.EndChunkOffset = p;
      } else {
        problem(p, "animation reaches the end of the file before a chunk that ends at or beyond " +
                       std::to_string(end_offset));
      }
      return result;
    }
    const FlicChunkHeader chunk = FlicChunkHeader::Parse(
        file.subspan(static_cast<std::size_t>(p)).first<FlicChunkHeader::kBytes>());
    // Computed in 64 bits, so a size near 4 GB neither wraps nor turns negative.
    const std::int64_t next = p + chunk.Size;
    // Only chunks of other types can end the animation; a frame is decoded even when it lies
    // beyond the end offset. The end test comes before the size test, so a chunk of size 0 already
    // at the end offset is a regular end, not a problem.
    if (chunk.Type != kFlicFrameType) {
      if (next >= end_offset) {
        result.EndChunkOffset = p;
        return result;
      }
      // Every chunk stepped over moves on by at least 16 bytes, which keeps the loop finite. One
      // that reaches past the file is caught at the top of the next round.
      if (chunk.Size < FlicChunkHeader::kBytes) {
        problem(p, "chunk of " + std::to_string(chunk.Size) + " bytes: the animation never ends");
        return result;
      }
      p = next;
      continue;
    }
    if (chunk.Size < FlicChunkHeader::kBytes || next > file_size) {
      problem(p, "frame chunk of " + std::to_string(chunk.Size) + " bytes does not fit the file");
      return result;
    }
    if (result.Frames.size() >= max_frames) {
      problem(p, "more than " + std::to_string(max_frames) + " frames");
      return result;
    }
    std::int64_t q = p + static_cast<std::int64_t>(FlicChunkHeader::kBytes);
    // The byte size of the frame chunk drives this loop; the sub-chunk count in its header is not
    // consulted. A frame without sub-chunks repeats the picture before it.
    while (q < next) {
      if (q + static_cast<std::int64_t>(FlicSubChunkHeader::kBytes) > file_size) {
        problem(q, "sub-chunk header cut off by the end of the file");
        return result;
      }
      const FlicSubChunkHeader sub = FlicSubChunkHeader::Parse(
          file.subspan(static_cast<std::size_t>(q)).first<FlicSubChunkHeader::kBytes>());
      // The minimum must be tested first, or the unsigned subtraction behind it would wrap. The
      // upper bound is the file and not the frame chunk, so the last sub-chunk may overrun its
      // frame; the next chunk is still read from `next`.
      if (sub.Size < FlicSubChunkHeader::kBytes ||
          sub.Size - FlicSubChunkHeader::kBytes > kFlicChunkBufferBytes ||
          q + sub.Size > file_size) {
        problem(q, "sub-chunk of " + std::to_string(sub.Size) + " bytes is out of bounds");
        return result;
      }
      ChunkDecoder decoder(file.subspan(static_cast<std::size_t>(q) + FlicSubChunkHeader::kBytes,
                                        sub.Size - FlicSubChunkHeader::kBytes),
                           pixels, dirty, palette, width, height);
      // A fault drops the frame in progress, including what its earlier sub-chunks drew, because
      // the picture is only added after the last one.
      if (std::string error = decoder.Decode(sub.Type); !error.empty()) {
        problem(q, error);
        return result;
      }
      q += sub.Size;
    }
    IndexedPictureRecord frame;
    frame.Width = static_cast<std::uint16_t>(width);
    frame.Height = static_cast<std::uint16_t>(height);
    // The record gets its own copy, as the buffer goes on to the next frame. Lines lie `width`
    // bytes apart, so the picture is the first width * height bytes and the rest is left out.
    frame.Indices.assign(pixels.begin(),
                         pixels.begin() + static_cast<std::ptrdiff_t>(width * height));
    frame.Palette = palette;
    result.Frames.push_back(std::move(frame));
    p = next;
  }
}

namespace {

// Pads odd data to an even length and counts the pad in the size: five data bytes give a size of 6
// + 6 = 12. The decoders stop after their counted packets, so the pad byte is never taken for
// data.
void AppendSubChunk(std::vector<std::uint8_t>& frame, std::uint16_t type,
                    const std::vector<std::uint8_t>& data) {
  ByteWriter w(frame);
  const std::size_t padded = data.size() + (data.size() & 1);
  w.I32(static_cast<std::int32_t>(FlicSubChunkHeader::kBytes + padded));
  w.U16(type);
  w.Bytes(data);
  if (padded != data.size()) w.U8(0);
}

std::vector<std::uint8_t> Color256(const std::array<std::uint8_t, kPaletteBytes>& palette) {
  std::vector<std::uint8_t> data = {1, 0, 0, 0};  // one packet: skip 0, 256 colours
  data.insert(data.end(), palette.begin(), palette.end());
  return data;
}

// Splits each line into packets for ChunkDecoder::ByteRun: a positive count for a repeated value,
// a negative one for literals. A line starting 5 5 5 7 8 8 8 gives 03 05, FF 07, 03 08. Runs stop
// at the line end, as every line has its own packet count.
std::vector<std::uint8_t> ByteRun(const std::vector<std::uint8_t>& canvas) {
  std::vector<std::uint8_t> data;
  for (std::size_t y = 0; y < kFlcCanvasHeight; ++y) {
    const std::uint8_t* line = canvas.data() + y * kFlcCanvasWidth;
    std::vector<std::uint8_t> packets;
    unsigned count = 0;
    std::size_t x = 0;
    const auto run_at = [&](std::size_t at) {
      std::size_t n = 1;
      while (at + n < kFlcCanvasWidth && n < 127 && line[at + n] == line[at]) ++n;
      return n;
    };
    while (x < kFlcCanvasWidth) {
      const std::size_t run = run_at(x);
      // A run of two saves nothing as a packet of its own and would split the literals around it,
      // so runs pay from three on. Failing this test also means the literal loop below takes at
      // least one pixel, so `x` always advances.
      if (run >= 3) {
        packets.push_back(static_cast<std::uint8_t>(run));
        packets.push_back(line[x]);
        x += run;
      } else {
        std::size_t end = x;
        while (end < kFlcCanvasWidth && end - x < 127 && run_at(end) < 3) ++end;
        packets.push_back(static_cast<std::uint8_t>(-static_cast<int>(end - x)));
        packets.insert(packets.end(), line + x, line + end);
        x = end;
      }
      ++count;
    }
    // A literal packet shorter than 127 is followed by a run of three or more or by the line end,
    // so two packets cover at least four pixels; that bounds the count and lets it fit one byte.
    data.push_back(static_cast<std::uint8_t>(count));  // at most 160 packets per line
    data.insert(data.end(), packets.begin(), packets.end());
  }
  return data;
}

// Word-oriented delta of `canvas` against `previous`; empty when nothing changed.
std::vector<std::uint8_t> DeltaFlc(const std::vector<std::uint8_t>& canvas,
                                   const std::vector<std::uint8_t>& previous) {
  constexpr std::size_t kPairs = kFlcCanvasWidth / 2;
  // Two bytes reserved for the line count, which is known only at the end and written over them
  // there.
  std::vector<std::uint8_t> data = {0, 0};
  ByteWriter w(data);
  unsigned lines = 0;
  unsigned skipped_lines = 0;
  for (std::size_t y = 0; y < kFlcCanvasHeight; ++y) {
    const std::uint8_t* now = canvas.data() + y * kFlcCanvasWidth;
    const std::uint8_t* before = previous.data() + y * kFlcCanvasWidth;
    const auto changed = [&](std::size_t pair) {
      return now[2 * pair] != before[2 * pair] || now[2 * pair + 1] != before[2 * pair + 1];
    };
    const auto word = [&](std::size_t pair) {
      return static_cast<std::uint16_t>(now[2 * pair] | now[2 * pair + 1] << 8);
    };
    std::vector<std::uint8_t> packets;
    unsigned packet_count = 0;
    std::size_t column = 0;
    for (std::size_t pair = 0; pair < kPairs;) {
      if (!changed(pair)) {
        ++pair;
        continue;
      }
      // A segment of changed pairs; a single unchanged pair between two changes costs no more
      // to copy than a new packet, so it joins the segment.
      std::size_t end = pair + 1;
      while (end < kPairs && (changed(end) || (end + 1 < kPairs && changed(end + 1)))) ++end;
      // Distance from where the decoder's position stands after the last segment. It has to fit a
      // byte, so wide gaps are split: a first change at pair 150 gives 300, sent as a packet of
      // skip 255 and count 0, then a skip of 45.
      std::size_t skip = 2 * pair - column;
      while (skip > 255) {
        packets.push_back(255);
        packets.push_back(0);
        ++packet_count;
        skip -= 255;
      }
      for (std::size_t at = pair; at < end;) {
        const auto run_at = [&](std::size_t from) {
          std::size_t n = 1;
          while (from + n < end && n < 127 && word(from + n) == word(from)) ++n;
          return n;
        };
        packets.push_back(static_cast<std::uint8_t>(skip));
        // Only the first packet of a segment carries the skip; the following ones continue
        // directly behind it.
        skip = 0;
        ++packet_count;
        const std::size_t run = run_at(at);
        // Three equal pairs cost two bytes as a run and six as literals, plus skip and count
        // either way. The negative count marks the run, the opposite of the BYTE_RUN encoder
        // above.
        if (run >= 3) {
          packets.push_back(static_cast<std::uint8_t>(-static_cast<int>(run)));
          packets.push_back(now[2 * at]);
          packets.push_back(now[2 * at + 1]);
          at += run;
        } else {
          std::size_t stop = at;
          while (stop < end && stop - at < 127 && run_at(stop) < 3) ++stop;
          packets.push_back(static_cast<std::uint8_t>(stop - at));
          packets.insert(packets.end(), now + 2 * at, now + 2 * stop);
          at = stop;
        }
      }
      column = 2 * end;
      pair = end;
    }
    // Unchanged lines are only counted and are written as one skip word before the next changed
    // line: three of them become 0xFFFD. Those at the bottom of the picture are never written. A
    // packet count stays far below 0x8000, so the decoder can tell the two words apart.
    if (packet_count == 0) {
      ++skipped_lines;
      continue;
    }
    if (skipped_lines > 0) w.U16(static_cast<std::uint16_t>(-static_cast<int>(skipped_lines)));
    skipped_lines = 0;
    w.U16(static_cast<std::uint16_t>(packet_count));
    w.Bytes(packets);
    ++lines;
  }
  // The empty result lets EncodeFlc leave the sub-chunk out altogether instead of storing a delta
  // of zero lines.
  if (lines == 0) return {};
  PutU16(data, 0, static_cast<std::uint16_t>(lines));
  return data;
}

}  // namespace

std::vector<std::uint8_t> EncodeFlc(const std::vector<IndexedPictureRecord>& frames,
                                    std::uint32_t speed_ms, std::int64_t file_offset,
                                    std::int32_t end_offset) {
  // The upper limit is the 16-bit frame count field in the header.
  if (frames.empty() || frames.size() > 0xFFFF) throw std::invalid_argument("no frames to encode");
  std::vector<std::uint8_t> out;
  FlicHeader header;
  header.Frames = static_cast<std::uint16_t>(frames.size());
  header.Width = kFlcCanvasWidth;
  header.Height = kFlcCanvasHeight;
  header.Speed = speed_ms;
  header.OFrame1 = FlicHeader::kBytes;
  // Written now to reserve its 128 bytes; the total size and second frame offset are still 0 and
  // are patched in at the end.
  header.AppendTo(out);

  std::vector<std::uint8_t> canvas(std::size_t{kFlcCanvasWidth} * kFlcCanvasHeight, 0);
  std::vector<std::uint8_t> previous;
  // Points into `frames`, which stays unchanged during the call, so no palette needs copying. Null
  // forces a palette into the first frame.
  const std::array<std::uint8_t, kPaletteBytes>* previous_palette = nullptr;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const IndexedPictureRecord& frame = frames[i];
    if (frame.Width > kFlcCanvasWidth || frame.Height > kFlcCanvasHeight ||
        frame.Indices.size() != std::size_t{frame.Width} * frame.Height) {
      throw std::invalid_argument("frame does not fit the 320 x 200 canvas");
    }
    // Clears what the picture before left, so a frame smaller than the canvas is surrounded by
    // index 0.
    std::fill(canvas.begin(), canvas.end(), 0);
    for (std::size_t y = 0; y < frame.Height; ++y) {
      std::copy_n(frame.Indices.begin() + static_cast<std::ptrdiff_t>(y * frame.Width), frame.Width,
                  canvas.begin() + static_cast<std::ptrdiff_t>(y * kFlcCanvasWidth));
    }
    std::vector<std::uint8_t> body;
    std::uint16_t sub_chunks = 0;
    // The palette goes ahead of the pixels and is compared with the frame directly before, whose
    // colours the decoder still holds.
    if (previous_palette == nullptr || *previous_palette != frame.Palette) {
      AppendSubChunk(body, FlicColor256, Color256(frame.Palette));
      ++sub_chunks;
    }
    if (i == 0) {
      AppendSubChunk(body, FlicByteRun, ByteRun(canvas));
      ++sub_chunks;
    } else if (auto delta = DeltaFlc(canvas, previous); !delta.empty()) {
      AppendSubChunk(body, FlicDeltaFlc, delta);
      ++sub_chunks;
    }
    // Taken before the chunk is appended, so it is the second frame's start, counted from the
    // animation header. For a single frame it is set to the end of the data further down.
    if (i == 1) header.OFrame2 = static_cast<std::uint32_t>(out.size());
    FlicChunkHeader{static_cast<std::uint32_t>(FlicChunkHeader::kBytes + body.size()),
                    kFlicFrameType, sub_chunks}
        .AppendTo(out);
    out.insert(out.end(), body.begin(), body.end());
    // The decoder's buffer now holds exactly this canvas, which makes it the right base for the
    // next delta.
    previous = canvas;
    previous_palette = &frame.Palette;
  }
  // The end chunk: its own bytes reach the end offset, so every reader of the file finds the
  // animation's end where the animated item looks for it.
  const std::int64_t end_chunk_at = file_offset + static_cast<std::int64_t>(out.size());
  // At least a bare header, otherwise the gap up to the end offset. With the chunk at 6000 and an
  // end offset of 7001 the gap is 1001, rounded up to 1002, so it ends at 7002; rounding down
  // would miss the offset and the decoder would read on. With an end offset of 3000 the gap is
  // negative and 16 bytes are used.
  std::int64_t end_chunk_bytes =
      std::max<std::int64_t>(FlicChunkHeader::kBytes, std::int64_t{end_offset} - end_chunk_at);
  end_chunk_bytes += end_chunk_bytes & 1;
  FlicChunkHeader{static_cast<std::uint32_t>(end_chunk_bytes), kFlicEndChunkType, 0}.AppendTo(out);
  // The size includes the 16 header bytes already appended, so only the remainder is added as
  // zeros.
  out.resize(out.size() + static_cast<std::size_t>(end_chunk_bytes) - FlicChunkHeader::kBytes, 0);
  if (frames.size() == 1) header.OFrame2 = static_cast<std::uint32_t>(out.size());
  header.Size = static_cast<std::uint32_t>(out.size());
  // The size covers the header, the frames and the end chunk, so it can be written only after all
  // of them are in place.
  PutI32(out, 0, static_cast<std::int32_t>(header.Size));
  PutI32(out, 84, static_cast<std::int32_t>(header.OFrame2));
  return out;
}

}  // namespace zemrak
