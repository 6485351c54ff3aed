// Loading of the data file's compressed resources (pictures, articles, lists) into a stream.
// The decompressed bytes go from the decoder's output blocks straight into extended memory, so a
// resource never needs ordinary memory of its own size.

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "codec/explode.h"
#include "runtime/dos_file.h"
#include "storage/xms_stream.h"

namespace zemrak {
namespace {

// Where the decoder's output goes: the stream's block, from a running position that advances by
// every block's full count even when the driver refuses a move.
class ExpandedWriter {
 public:
  ExpandedWriter(XmsHandle handle, std::int64_t position) : handle_(handle), position_(position) {}

  std::int64_t Position() const { return position_; }

  void WriteExpanded(std::span<const std::uint8_t> block) {
    const std::size_t even = block.size() & ~std::size_t{1};
    MoveToBlock(block.data(), position_, even);
    if (even != block.size()) WriteLastOddByte(block.back(), position_ + even);
    position_ += static_cast<std::int64_t>(block.size());
  }

 private:
  void MoveToBlock(const std::uint8_t* data, std::int64_t position, std::size_t count) {
    if (position < 0 || position > std::numeric_limits<std::uint32_t>::max()) return;
    XmsMoveRecord move;
    move.Length = static_cast<std::uint32_t>(count);
    move.SourceMemory = data;
    move.DestHandle = handle_;
    move.DestOffset = static_cast<std::uint32_t>(position);
    XmsMove(move);
  }

  // Moves are even, so a resource of odd length would lose its last byte. It goes in with the
  // byte beside it read back and written unchanged, which keeps everything else as it was.
  void WriteLastOddByte(std::uint8_t value, std::int64_t position) {
    const std::int64_t pair_start = position > 0 ? position - 1 : position;
    if (pair_start < 0 || pair_start > std::numeric_limits<std::uint32_t>::max()) return;
    std::array<std::uint8_t, 2> pair{};
    XmsMoveRecord read;
    read.Length = 2;
    read.SourceHandle = handle_;
    read.SourceOffset = static_cast<std::uint32_t>(pair_start);
    read.DestMemory = pair.data();
    XmsMove(read);
    if (XmsLastError() != 0) return;
    pair[position - pair_start] = value;
    MoveToBlock(pair.data(), pair_start, 2);
  }

  XmsHandle handle_;
  std::int64_t position_;
};

}  // namespace

void XmsStream::LoadCompressed(const std::string& file_name, std::int32_t offset) {
  DosFile file;
  if (file.TryOpen(file_name) != 0 || offset < 0) return;
  file.Seek(offset);

  auto work = std::make_unique<ExplodeWorkArea>();
  ExpandedWriter writer(Handle, Position);
  Explode([&file](std::span<std::uint8_t> buffer) { return file.ReadSome(buffer); },
          [&writer](std::span<const std::uint8_t> block) { writer.WriteExpanded(block); }, *work);

  // A damaged stream may claim more output than the block holds; its moves were refused, and the
  // position stays a valid stream offset.
  Position = static_cast<std::int32_t>(
      std::min<std::int64_t>(writer.Position(), std::numeric_limits<std::int32_t>::max()));
  Size = Position;
}

}  // namespace zemrak
