// Stand-in for the extended memory (XMS) driver: blocks allocated in KB, addressed by handle, and
// moved to and from ordinary memory with the driver's rules: a move must have an even length and
// stay inside its blocks, else it is refused with an error code and nothing is transferred. A
// block may also be locked, so that its memory is reached directly.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace zemrak {

using XmsHandle = std::uint16_t;

// Error codes the driver answers with.
inline constexpr std::uint8_t kXmsOutOfMemory = 0xA0;
inline constexpr std::uint8_t kXmsInvalidHandle = 0xA2;
inline constexpr std::uint8_t kXmsInvalidSourceHandle = 0xA3;
inline constexpr std::uint8_t kXmsInvalidSourceOffset = 0xA4;
inline constexpr std::uint8_t kXmsInvalidDestHandle = 0xA5;
inline constexpr std::uint8_t kXmsInvalidDestOffset = 0xA6;
inline constexpr std::uint8_t kXmsInvalidLength = 0xA7;
inline constexpr std::uint8_t kXmsBlockNotLocked = 0xAA;
inline constexpr std::uint8_t kXmsBlockLocked = 0xAB;
inline constexpr std::uint8_t kXmsLockCountOverflow = 0xAC;

// What a move is given. Handle 0 means ordinary memory, reached through the pointer field;
// otherwise the offset counts from the start of the block.
struct XmsMoveRecord {
  std::uint32_t Length = 0;
  XmsHandle SourceHandle = 0;
  std::uint32_t SourceOffset = 0;
  const std::uint8_t* SourceMemory = nullptr;
  XmsHandle DestHandle = 0;
  std::uint32_t DestOffset = 0;
  std::uint8_t* DestMemory = nullptr;
};

bool XmsPresent();
// Allocates a block of size_kb KB and returns its handle, or 0 with XmsLastError set.
XmsHandle XmsAllocate(std::uint16_t size_kb);
// Refused while the block is locked.
void XmsFree(XmsHandle handle);
void XmsMove(const XmsMoveRecord& move);
// Locks the block in place and answers its memory, which the caller may then read and write
// directly until it unlocks it; locks count up to 255. Answers an empty span with XmsLastError set
// when the handle is unknown or the count is full.
std::span<std::uint8_t> XmsLock(XmsHandle handle);
void XmsUnlock(XmsHandle handle);
// 0 after a successful driver call, else the error code of the last one (of any caller).
std::uint8_t XmsLastError();

// The driver's free memory in KB (its "query free extended memory").
std::uint32_t XmsFreeKb();

// The memory the machine's own driver has free.
inline constexpr std::uint32_t kXmsMachineFreeKb = 65535;

// One extended memory driver with its blocks. The program uses the machine's driver; while an
// XmsDriver object lives, the calls above go to it instead, so a test makes one with the memory it
// wants and starts from no blocks. Drivers end in the reverse order of their making.
class XmsDriver {
 public:
  struct Settings {
    bool present = true;
    std::uint32_t free_kb = kXmsMachineFreeKb;
  };
  XmsDriver();
  explicit XmsDriver(Settings settings);
  ~XmsDriver();
  XmsDriver(const XmsDriver&) = delete;
  XmsDriver& operator=(const XmsDriver&) = delete;

  struct State;

 private:
  friend State& CurrentXmsState();
  std::unique_ptr<State> state_;
  XmsDriver* previous_;
};

}  // namespace zemrak
