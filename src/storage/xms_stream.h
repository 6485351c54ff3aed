// One block of extended memory used as a random-access stream with a position and a size. The
// program's one such stream is the Arena.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/xms.h"

namespace zemrak {

class XmsStream {
 public:
  XmsStream() = default;
  ~XmsStream() { Done(); }
  XmsStream(const XmsStream&) = delete;
  XmsStream& operator=(const XmsStream&) = delete;

  // Clears every field, then allocates the block when a driver is there; Ok tells whether that
  // worked.
  void Init(std::uint16_t size_kb);
  // Frees the block.
  void Done();

  void Seek(std::int32_t position) { Position = position; }
  // One move of the count rounded down to even (a transfer never moves an odd byte count); the
  // position then advances by the full count unless the move failed.
  void Read(std::span<std::uint8_t> buffer);
  // As Read; Size moves up when the write ends beyond it.
  void Write(std::span<const std::uint8_t> data);
  // True when the last XMS call (of any stream) failed, or the block was never allocated.
  bool Failed() const;
  std::int32_t GetSize() const { return Size; }
  void Truncate() { Size = Position; }

  // Decompresses the implode stream at `offset` of the named file into the stream at Position.
  // Afterwards Position and Size both lie at the end of the written data. When the file cannot be
  // opened or the offset cannot be sought, nothing changes.
  void LoadCompressed(const std::string& file_name, std::int32_t offset);

  bool Ok = false;
  std::int32_t Size = 0;
  XmsHandle Handle = 0;
  std::int32_t Position = 0;
};

}  // namespace zemrak
