// FlicDecoder: reads a FLIC animation stored in the data file chunk by chunk through one
// 65,520-byte chunk buffer and decodes it frame by frame into the caller's frame buffer, with the
// reader's rules for which chunks count and where an animation ends. The animated items decode
// their frames with it from the data file; the issue tools run it over a file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "format/flic_records.h"
#include "format/indexed_picture.h"

namespace zemrak {

class FlicDirtyPixels;

// Where the decoder reads the animation from.
class FlicSource {
 public:
  virtual ~FlicSource() = default;
  // Reads up to buffer.size() bytes at `position` (never negative) and answers how many there
  // were: fewer, or none, at the end of the file.
  virtual std::size_t ReadAt(std::int64_t position, std::span<std::uint8_t> buffer) = 0;
};

// A file's bytes in memory.
class FlicBytesSource final : public FlicSource {
 public:
  explicit FlicBytesSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t ReadAt(std::int64_t position, std::span<std::uint8_t> buffer) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Something the decoder met that the data file should not hold, with the file offset of the
// chunk it lies in.
struct FlicProblem {
  std::int64_t Offset = 0;
  std::string Message;
};

class FlicDecoder {
 public:
  FlicDecoder();
  ~FlicDecoder();
  FlicDecoder(const FlicDecoder&) = delete;
  FlicDecoder& operator=(const FlicDecoder&) = delete;

  // Opens the named data file read-only and reads the 128-byte header at `offset`; decoding
  // starts at the first chunk behind it. A chunk that is not a frame ends the animation when it
  // ends at or beyond `end_offset`.
  void Init(const std::string& file_name, std::int32_t offset, std::int32_t end_offset);
  // As above, reading from `source`, which must outlive the decoder's use.
  void Init(FlicSource& source, std::int64_t offset, std::int32_t end_offset);

  // Decodes the next frame into `frame` (at least kFlicFrameBufferBytes, IndexedPicture layout:
  // width, height, the pixels, the palette behind the last pixel) and answers true; false when the
  // animation has no more frames, the buffer then untouched. The same buffer is passed every time
  // and left alone between calls: most frames only change the one before.
  //
  // Where the old reader's rules would loop for ever or write outside the buffer, the decoder ends
  // the animation (a chunk or sub-chunk size that does not move on, the end of the file before the
  // chunk that ends the animation, a frame larger than 64,000 pixels) or stops the sub-chunk (a
  // write outside the 64,000 pixel bytes, data cut short); a sub-chunk larger than the chunk
  // buffer is decoded from what the buffer holds and the rest skipped. Each is kept as a problem.
  bool NextFrame(std::span<std::uint8_t> frame);

  // Closes the data file and gives the buffers back.
  void Done();

  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  const FlicHeader& Header() const { return header_; }
  const std::vector<FlicProblem>& Problems() const { return problems_; }
  // Where the chunk that ended the animation lies; -1 while there is none, or when the animation
  // ended on a problem.
  std::int64_t EndChunkOffset() const { return end_chunk_offset_; }
  // Where the frame chunk NextFrame decoded last begins.
  std::int64_t FrameOffset() const { return frame_offset_; }

 private:
  void Stop(std::int64_t at, std::string message);
  // Reads `count` bytes at `at` into `into`; the bytes the file does not have read as 0.
  std::size_t ReadZeroFilled(std::int64_t at, std::span<std::uint8_t> into);

  std::unique_ptr<FlicSource> owned_source_;
  FlicSource* source_ = nullptr;
  std::vector<std::uint8_t> chunk_buffer_;
  std::vector<std::uint8_t> palette_;
  std::unique_ptr<FlicDirtyPixels> dirty_;
  FlicHeader header_;
  std::int32_t end_offset_ = 0;
  std::int64_t position_ = 0;
  std::int64_t frame_offset_ = -1;
  std::int64_t end_chunk_offset_ = -1;
  bool ended_ = true;
  std::vector<FlicProblem> problems_;
};

}  // namespace zemrak
