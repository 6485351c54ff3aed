/*
 * Moves bytes between ordinary memory and one block of extended memory. Init and Done own the
 * block's handle, with 0 standing for none. Read and Write start at Position and advance it only
 * after a successful move, so successive calls run on through the block.
 */
#include "storage/xms_stream.h"

#include <cassert>

namespace zemrak {
namespace {

constexpr std::uint32_t EvenPart(std::size_t count) {
  return static_cast<std::uint32_t>(count & ~std::size_t{1});
}

}  // namespace

void XmsStream::Init(std::uint16_t size_kb) {
  // Frees the block of an earlier Init before its handle is overwritten.
  Done();
  Ok = false;
  Size = 0;
  Handle = 0;
  Position = 0;
  if (XmsPresent()) {
    Handle = XmsAllocate(size_kb);
    Ok = XmsLastError() == 0 && Handle != 0;
  }
}

void XmsStream::Done() {
  if (Handle != 0) XmsFree(Handle);
  Handle = 0;
  Ok = false;
}

bool XmsStream::Failed() const { return XmsLastError() != 0 || !Ok; }

void XmsStream::Read(std::span<std::uint8_t> buffer) {
  assert(buffer.size() <= 0xFFFF && "a transfer moves at most a word's count");
  if (!Ok) return;
  XmsMoveRecord move;
  move.Length = EvenPart(buffer.size());
  move.SourceHandle = Handle;
  move.SourceOffset = static_cast<std::uint32_t>(Position);
  move.DestMemory = buffer.data();
  XmsMove(move);
  // For 5 bytes, 4 are moved but Position advances by 5; the buffer's last byte stays as it was.
  if (!Failed()) Position += static_cast<std::int32_t>(buffer.size());
}

void XmsStream::Write(std::span<const std::uint8_t> data) {
  assert(data.size() <= 0xFFFF && "a transfer moves at most a word's count");
  if (!Ok) return;
  XmsMoveRecord move;
  move.Length = EvenPart(data.size());
  move.SourceMemory = data.data();
  move.DestHandle = Handle;
  move.DestOffset = static_cast<std::uint32_t>(Position);
  XmsMove(move);
  if (Failed()) return;
  Position += static_cast<std::int32_t>(data.size());
  if (Position > Size) Size = Position;
}

}  // namespace zemrak
