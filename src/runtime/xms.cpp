#include "runtime/xms.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>

namespace zemrak {
namespace {

// A block's bytes, zero from the start. They come from calloc, which leaves the zeroing of a large
// block to the system, whose fresh pages are zero when first touched: a block costs only the pages
// that are used, however large the program asks for it.
struct Block {
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  explicit Block(std::size_t bytes)
      : memory(static_cast<std::uint8_t*>(std::calloc(bytes > 0 ? bytes : 1, 1))), size(bytes) {
    if (!memory) throw std::bad_alloc();
  }
  std::uint8_t* data() const { return memory.get(); }
  std::unique_ptr<std::uint8_t, Free> memory;
  std::size_t size;
};

}  // namespace

struct XmsDriver::State {
  bool present = true;
  std::uint32_t free_kb = kXmsMachineFreeKb;
  std::uint8_t last_error = 0;
  XmsHandle next_handle = 1;
  std::map<XmsHandle, Block> blocks;
  std::map<XmsHandle, std::uint8_t> locks;  // lock count of each locked block
};

XmsDriver::State& CurrentXmsState();

namespace {

XmsDriver* current_driver = nullptr;

XmsDriver::State& Driver() { return CurrentXmsState(); }

// Resolves one side of a move to a pointer. Answers the driver's error code when it would refuse
// the move, else 0.
template <typename Byte>
std::uint8_t Resolve(XmsHandle handle, std::uint32_t offset, Byte* memory, std::uint32_t length,
                     std::uint8_t bad_handle, std::uint8_t bad_offset, Byte*& resolved) {
  if (handle == 0) {
    if (memory == nullptr && length > 0) return bad_handle;
    resolved = memory;
    return 0;
  }
  auto& blocks = Driver().blocks;
  const auto it = blocks.find(handle);
  if (it == blocks.end()) return bad_handle;
  const std::size_t size = it->second.size;
  if (offset > size) return bad_offset;
  if (length > size - offset) return kXmsInvalidLength;
  resolved = it->second.data() + offset;
  return 0;
}

}  // namespace

XmsDriver::XmsDriver() : XmsDriver(Settings{}) {}

XmsDriver::XmsDriver(Settings settings)
    : state_(std::make_unique<State>()), previous_(current_driver) {
  state_->present = settings.present;
  state_->free_kb = settings.free_kb;
  current_driver = this;
}

XmsDriver::~XmsDriver() {
  assert(current_driver == this && "extended memory drivers end in reverse order");
  current_driver = previous_;
}

// The driver the calls go to. The machine's own is never destroyed, so that streams with static
// lifetime can still free their blocks at exit.
XmsDriver::State& CurrentXmsState() {
  static XmsDriver::State* machine = new XmsDriver::State;
  return current_driver ? *current_driver->state_ : *machine;
}

bool XmsPresent() { return Driver().present; }

XmsHandle XmsAllocate(std::uint16_t size_kb) {
  XmsDriver::State& m = Driver();
  m.last_error = 0;
  if (!m.present || size_kb > m.free_kb) {
    m.last_error = kXmsOutOfMemory;
    return 0;
  }
  while (m.next_handle == 0 || m.blocks.count(m.next_handle)) ++m.next_handle;
  const XmsHandle handle = m.next_handle++;
  m.blocks.emplace(handle, Block(std::size_t{size_kb} * 1024));
  m.free_kb -= size_kb;
  return handle;
}

void XmsFree(XmsHandle handle) {
  XmsDriver::State& m = Driver();
  m.last_error = 0;
  const auto it = m.blocks.find(handle);
  if (it == m.blocks.end()) {
    m.last_error = kXmsInvalidHandle;
    return;
  }
  if (m.locks.count(handle)) {
    m.last_error = kXmsBlockLocked;
    return;
  }
  m.free_kb += static_cast<std::uint32_t>(it->second.size / 1024);
  m.blocks.erase(it);
}

void XmsMove(const XmsMoveRecord& move) {
  XmsDriver::State& m = Driver();
  m.last_error = 0;
  if (move.Length % 2 != 0) {
    m.last_error = kXmsInvalidLength;
    return;
  }
  const std::uint8_t* source = nullptr;
  std::uint8_t* dest = nullptr;
  std::uint8_t error = Resolve(move.SourceHandle, move.SourceOffset, move.SourceMemory, move.Length,
                               kXmsInvalidSourceHandle, kXmsInvalidSourceOffset, source);
  if (error == 0) {
    error = Resolve(move.DestHandle, move.DestOffset, move.DestMemory, move.Length,
                    kXmsInvalidDestHandle, kXmsInvalidDestOffset, dest);
  }
  if (error != 0) {
    m.last_error = error;
    return;
  }
  if (move.Length > 0) std::memmove(dest, source, move.Length);
}

std::span<std::uint8_t> XmsLock(XmsHandle handle) {
  XmsDriver::State& m = Driver();
  m.last_error = 0;
  const auto it = m.blocks.find(handle);
  if (it == m.blocks.end()) {
    m.last_error = kXmsInvalidHandle;
    return {};
  }
  std::uint8_t& count = m.locks[handle];
  if (count == 0xFF) {
    m.last_error = kXmsLockCountOverflow;
    return {};
  }
  ++count;
  return {it->second.data(), it->second.size};
}

void XmsUnlock(XmsHandle handle) {
  XmsDriver::State& m = Driver();
  m.last_error = 0;
  if (!m.blocks.count(handle)) {
    m.last_error = kXmsInvalidHandle;
    return;
  }
  const auto it = m.locks.find(handle);
  if (it == m.locks.end()) {
    m.last_error = kXmsBlockNotLocked;
    return;
  }
  if (--it->second == 0) m.locks.erase(it);
}

std::uint8_t XmsLastError() { return Driver().last_error; }

std::uint32_t XmsFreeKb() { return Driver().free_kb; }

}  // namespace zemrak
