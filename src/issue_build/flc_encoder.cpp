/*
 * Packs a series of indexed pictures into one FLC byte stream. EncodeFlc lays each picture on a
 * zero-filled canvas, compares canvas and palette with those of the frame before, and wraps the
 * sub-chunks that are needed in a frame chunk. ByteRun and DeltaFlc yield bare pixel data, to
 * which AppendSubChunk adds header and padding. The FLC header goes out first with sizes still
 * unknown and is patched at the end, once the end chunk has fixed the total length.
 */
#include "issue_build/flc_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "format/byte_reader.h"
#include "format/flic_records.h"

namespace zemrak {

namespace {

void AppendSubChunk(std::vector<std::uint8_t>& frame, std::uint16_t type,
                    const std::vector<std::uint8_t>& data) {
  ByteWriter w(frame);
  // The size field counts the pad byte too, so a reader that steps by it lands on the next header:
  // 7 data bytes are entered as 8.
  const std::size_t padded = data.size() + (data.size() & 1);
  FlicSubChunkHeader{static_cast<std::uint32_t>(FlicSubChunkHeader::kBytes + padded), type}
      .AppendTo(frame);
  w.Bytes(data);
  if (padded != data.size()) w.U8(0);
}

std::vector<std::uint8_t> Color256(const std::array<std::uint8_t, kPaletteBytes>& palette) {
  // The first two bytes are the packet count, low byte first; 256 does not fit the count byte, so
  // 0 stands for it.
  std::vector<std::uint8_t> data = {1, 0, 0, 0};  // one packet: skip 0, 256 colours
  data.insert(data.end(), palette.begin(), palette.end());
  return data;
}

std::vector<std::uint8_t> ByteRun(const std::vector<std::uint8_t>& canvas, std::size_t width,
                                  std::size_t height) {
  std::vector<std::uint8_t> data;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* line = canvas.data() + y * width;
    std::vector<std::uint8_t> packets;
    unsigned count = 0;
    std::size_t x = 0;
    // Length of the run of equal bytes at `at`, at least 1; the cap of 127 keeps the count within
    // a signed byte.
    const auto run_at = [&](std::size_t at) {
      std::size_t n = 1;
      while (at + n < width && n < 127 && line[at + n] == line[at]) ++n;
      return n;
    };
    while (x < width) {
      const std::size_t run = run_at(x);
      // A run of two takes two bytes either way, so it stays among the copied bytes instead of
      // splitting them into two packets.
      if (run >= 3) {
        packets.push_back(static_cast<std::uint8_t>(run));
        packets.push_back(line[x]);
        x += run;
      } else {
        // No run of three starts at x here, so the copy takes at least one byte and the outer loop
        // always moves on.
        std::size_t end = x;
        while (end < width && end - x < 127 && run_at(end) < 3) ++end;
        packets.push_back(static_cast<std::uint8_t>(-static_cast<int>(end - x)));
        packets.insert(packets.end(), line + x, line + end);
        x = end;
      }
      ++count;
    }
    // At most 160 packets per line of 320; the count is stored in a byte, which the decoder
    // does not use (it reads packets until the line is full).
    data.push_back(static_cast<std::uint8_t>(count));
    data.insert(data.end(), packets.begin(), packets.end());
  }
  return data;
}

// Word-oriented delta of `canvas` against `previous` (an even width); empty when nothing changed.
std::vector<std::uint8_t> DeltaFlc(const std::vector<std::uint8_t>& canvas,
                                   const std::vector<std::uint8_t>& previous, std::size_t width,
                                   std::size_t height) {
  const std::size_t kPairs = width / 2;
  // Room for the line count, which is known and patched in only after the last line.
  std::vector<std::uint8_t> data = {0, 0};
  ByteWriter w(data);
  unsigned lines = 0;
  unsigned skipped_lines = 0;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* now = canvas.data() + y * width;
    const std::uint8_t* before = previous.data() + y * width;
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
      std::size_t skip = 2 * pair - column;
      // A packet skips at most 255 bytes, so longer gaps are bridged by packets that copy nothing.
      // If the first change of a line is pair 150, the skip of 300 becomes (255, 0) and then 45 in
      // front of the data.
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
        // Only the first packet of a segment carries the skip; those after it continue where the
        // last one ended.
        skip = 0;
        ++packet_count;
        const std::size_t run = run_at(at);
        if (run >= 3) {
          // Counts are in words here: negative repeats one word, positive copies words. Three
          // equal words take four bytes instead of eight.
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
    if (packet_count == 0) {
      ++skipped_lines;
      continue;
    }
    // Unchanged lines are written as one negative word just before the next changed line: three of
    // them give FFFDh. Unchanged lines at the bottom therefore leave nothing in the data.
    if (skipped_lines > 0) w.U16(static_cast<std::uint16_t>(-static_cast<int>(skipped_lines)));
    skipped_lines = 0;
    w.U16(static_cast<std::uint16_t>(packet_count));
    w.Bytes(packets);
    ++lines;
  }
  if (lines == 0) return {};
  // Counts the lines that have packets; skipped lines are not part of it.
  PutU16(data, 0, static_cast<std::uint16_t>(lines));
  return data;
}

}  // namespace

std::vector<std::uint8_t> EncodeFlc(const std::vector<IndexedPictureRecord>& frames,
                                    std::uint32_t speed_ms, std::int64_t file_offset,
                                    std::int32_t end_offset, std::uint16_t canvas_width,
                                    std::uint16_t canvas_height) {
  if (frames.empty() || frames.size() > 0xFFFF) throw std::invalid_argument("no frames to encode");
  if (canvas_width == 0 || canvas_height == 0) throw std::invalid_argument("no canvas");
  const std::size_t width = canvas_width, height = canvas_height;
  std::vector<std::uint8_t> out;
  // Size and OFrame2 are still unset when the header is appended; both are patched into `out` at
  // the end.
  FlicHeader header;
  header.Frames = static_cast<std::uint16_t>(frames.size());
  header.Width = canvas_width;
  header.Height = canvas_height;
  header.Speed = speed_ms;
  header.OFrame1 = FlicHeader::kBytes;
  header.AppendTo(out);

  std::vector<std::uint8_t> canvas(width * height, 0);
  std::vector<std::uint8_t> previous;
  const std::array<std::uint8_t, kPaletteBytes>* previous_palette = nullptr;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const IndexedPictureRecord& frame = frames[i];
    if (frame.Width > width || frame.Height > height ||
        frame.Indices.size() != std::size_t{frame.Width} * frame.Height) {
      throw std::invalid_argument("frame does not fit the canvas");
    }
    // Clearing first keeps pixels of a larger predecessor from showing around a smaller frame.
    std::fill(canvas.begin(), canvas.end(), 0);
    for (std::size_t y = 0; y < frame.Height; ++y) {
      std::copy_n(frame.Indices.begin() + static_cast<std::ptrdiff_t>(y * frame.Width), frame.Width,
                  canvas.begin() + static_cast<std::ptrdiff_t>(y * width));
    }
    std::vector<std::uint8_t> body;
    std::uint16_t sub_chunks = 0;
    if (previous_palette == nullptr || *previous_palette != frame.Palette) {
      AppendSubChunk(body, FlicColor256, Color256(frame.Palette));
      ++sub_chunks;
    }
    // The word-oriented delta cannot reach the last column of an odd width: such canvases take
    // every changed frame whole (a frame without a pixel chunk shows the previous picture).
    if (i == 0 || (width % 2 != 0 && canvas != previous)) {
      AppendSubChunk(body, FlicByteRun, ByteRun(canvas, width, height));
      ++sub_chunks;
    } else if (auto delta = width % 2 == 0 ? DeltaFlc(canvas, previous, width, height)
                                           : std::vector<std::uint8_t>();
               !delta.empty()) {
      AppendSubChunk(body, FlicDeltaFlc, delta);
      ++sub_chunks;
    }
    // Offsets in the header count from the start of the FLC, not of the data file, so file_offset
    // is left out.
    if (i == 1) header.OFrame2 = static_cast<std::uint32_t>(out.size());
    // A frame equal to its predecessor is still written, with no sub-chunks, so the number of
    // frame chunks matches header.Frames.
    FlicChunkHeader{static_cast<std::uint32_t>(FlicChunkHeader::kBytes + body.size()),
                    kFlicFrameType, sub_chunks}
        .AppendTo(out);
    out.insert(out.end(), body.begin(), body.end());
    previous = canvas;
    // Points into `frames`, which outlives the loop; no palette is copied.
    previous_palette = &frame.Palette;
  }
  // The end chunk: its own bytes reach the end offset, so every reader of the file finds the
  // animation's end where the animated item looks for it.
  const std::int64_t end_chunk_at = file_offset + static_cast<std::int64_t>(out.size());
  // With file_offset 1000, 500 bytes written and end_offset 2000, the chunk starts at 1500 and
  // takes 500 bytes. If the frames already reach past the end offset, a bare header remains. An
  // odd size is raised by one.
  std::int64_t end_chunk_bytes =
      std::max<std::int64_t>(FlicChunkHeader::kBytes, std::int64_t{end_offset} - end_chunk_at);
  end_chunk_bytes += end_chunk_bytes & 1;
  FlicChunkHeader{static_cast<std::uint32_t>(end_chunk_bytes), kFlicEndChunkType, 0}.AppendTo(out);
  out.resize(out.size() + static_cast<std::size_t>(end_chunk_bytes) - FlicChunkHeader::kBytes, 0);
  // Without a second frame the offset points behind the end chunk.
  if (frames.size() == 1) header.OFrame2 = static_cast<std::uint32_t>(out.size());
  header.Size = static_cast<std::uint32_t>(out.size());
  PutI32(out, FlicHeader::Layout::Size.Offset, static_cast<std::int32_t>(header.Size));
  PutI32(out, FlicHeader::Layout::OFrame2.Offset, static_cast<std::int32_t>(header.OFrame2));
  return out;
}

}  // namespace zemrak
