#include "runtime/xms.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace zemrak {
namespace {

// The memory of freed blocks, kept for the next block of the same size: a program that makes and
// ends its drivers again and again (a test suite, a fuzzer running the program once per input)
// would otherwise have the system map, fault in and unmap megabytes each time. A kept block is
// cleared again before it is handed out, as far as anything was written into it, and while it is
// kept, AddressSanitizer reports any access to it as one to freed memory.
class KeptBlocks {
 public:
  // A cleared block of `bytes`, or nullptr when none of that size is kept.
  std::uint8_t* Take(std::size_t bytes) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->size != bytes) continue;
      std::uint8_t* memory = it->memory;
      ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
      std::memset(memory, 0, it->written);
      kept_.erase(it);
      return memory;
    }
    return nullptr;
  }
  // Keeps the memory of a block of `bytes` whose first `written` bytes may have been written; a
  // full store frees the oldest kept block.
  void Keep(std::uint8_t* memory, std::size_t bytes, std::size_t written) {
    if (kept_.size() == kMaxKept) {
      ASAN_UNPOISON_MEMORY_REGION(kept_.front().memory, kept_.front().size);
      std::free(kept_.front().memory);
      kept_.erase(kept_.begin());
    }
    ASAN_POISON_MEMORY_REGION(memory, bytes);
    kept_.push_back({memory, bytes, written});
  }

 private:
  static constexpr std::size_t kMaxKept = 4;
  struct Kept {
    std::uint8_t* memory;
    std::size_t size;
    std::size_t written;
  };
  std::vector<Kept> kept_;
};

KeptBlocks& TheKeptBlocks() {
  static KeptBlocks* const kept = new KeptBlocks;  // never destroyed: blocks end at exit too
  return *kept;
}

// A block's bytes, zero from the start. New ones come from calloc, which leaves the zeroing of a
// large block to the system, whose fresh pages are zero when first touched: a block costs only
// the pages that are used, however large the program asks for it. `written` is how far the block
// may have been written (a locked block anywhere), which is what is cleared when its memory is
// used again.
struct Block {
  explicit Block(std::size_t bytes) : size(bytes) {
    memory = TheKeptBlocks().Take(size);
    if (!memory) memory = static_cast<std::uint8_t*>(std::calloc(bytes > 0 ? bytes : 1, 1));
    if (!memory) throw std::bad_alloc();
  }
  Block(Block&& other) noexcept
      : memory(std::exchange(other.memory, nullptr)), size(other.size), written(other.written) {}
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block& operator=(Block&&) = delete;
  ~Block() {
    if (memory) TheKeptBlocks().Keep(memory, size, written);
  }
  std::uint8_t* data() const { return memory; }
  void WrittenUpTo(std::size_t end) { written = std::max(written, end); }

  std::uint8_t* memory = nullptr;
  std::size_t size;
  std::size_t written = 0;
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

// Top of a stack of drivers linked through previous_; null means the machine's own driver.
XmsDriver* current_driver = nullptr;

XmsDriver::State& Driver() { return CurrentXmsState(); }

// Resolves one side of a move to a pointer. Answers the driver's error code when it would refuse
// the move, else 0.
template <typename Byte>
std::uint8_t Resolve(XmsHandle handle, std::uint32_t offset, Byte* memory, std::uint32_t length,
                     std::uint8_t bad_handle, std::uint8_t bad_offset, Byte*& resolved,
                     Block*& block) {
  block = nullptr;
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
  block = &it->second;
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
  // Ending out of order would make current_driver point at the wrong driver, or at one already
  // gone.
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
  Block* source_block = nullptr;
  Block* dest_block = nullptr;
  std::uint8_t error =
      Resolve(move.SourceHandle, move.SourceOffset, move.SourceMemory, move.Length,
              kXmsInvalidSourceHandle, kXmsInvalidSourceOffset, source, source_block);
  if (error == 0) {
    error = Resolve(move.DestHandle, move.DestOffset, move.DestMemory, move.Length,
                    kXmsInvalidDestHandle, kXmsInvalidDestOffset, dest, dest_block);
  }
  if (error != 0) {
    m.last_error = error;
    return;
  }
  if (move.Length == 0) return;
  if (dest_block) dest_block->WrittenUpTo(std::size_t{move.DestOffset} + move.Length);
  std::memmove(dest, source, move.Length);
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
  it->second.WrittenUpTo(it->second.size);  // the holder of the lock may write anywhere in it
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
  // The entry must go at 0, because XmsFree takes its mere presence as a lock.
  if (--it->second == 0) m.locks.erase(it);
}

std::uint8_t XmsLastError() { return Driver().last_error; }

std::uint32_t XmsFreeKb() { return Driver().free_kb; }

}  // namespace zemrak
