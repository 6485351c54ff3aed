// Decoder of the implode format, the compression of the data file's pictures, articles and lists.
// It stands in for the compression kit the issue was made with: given an input routine, an output
// routine and a work area, it decodes one stream up to its end code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "codec/implode_format.h"

namespace zemrak {

// Why a decode stopped.
enum class ExplodeStatus {
  Done,            // the stream's end code was reached
  TruncatedInput,  // the input routine delivered no more bytes before the end code
  BadHeader,       // the first two bytes name no literal coding or dictionary size
  BadStream,       // a code that the format does not allow, or a distance before the output start
};

// Size of the output blocks handed to the output routine; only the last block may be shorter.
inline constexpr std::size_t kExplodeBlockBytes = 4096;

// Fills the buffer with up to its size of compressed bytes and returns how many it delivered;
// 0 means there is no more input.
using ExplodeInput = std::function<std::size_t(std::span<std::uint8_t> buffer)>;
// Takes all of the decoded bytes given to it.
using ExplodeOutput = std::function<void(std::span<const std::uint8_t> block)>;


// The decoder's whole state: the sliding dictionary, the output block and the input buffer.
// The caller provides it for the duration of one decode (it fits the 39,000 bytes the loader
// sets aside for it).
struct ExplodeWorkArea {
  // The window holds the dictionary (the last kMaxDictionaryBytes of output) followed by the
  // block being filled. A match that starts just before the block end may run on by up to a
  // match length, and match copies move 8 bytes at a time, hence the tail.
  static constexpr std::size_t kHistoryBytes = implode_format::kMaxDictionaryBytes;
  static constexpr std::size_t kCopySlackBytes = 16;
  static constexpr std::size_t kWindowBytes =
      kHistoryBytes + kExplodeBlockBytes + implode_format::kMaxMatchBytes + kCopySlackBytes;
  static constexpr std::size_t kInputBytes = 4096;

  std::array<std::uint8_t, kWindowBytes> window;
  std::array<std::uint8_t, kInputBytes> input;
};
static_assert(sizeof(ExplodeWorkArea) <= 39000);

// Decodes one stream. Output arrives in blocks of kExplodeBlockBytes, the last one excepted.
// A damaged or truncated stream stops early or yields wrong bytes; it never makes the decoder
// read or write outside its buffers.
ExplodeStatus Explode(const ExplodeInput& input, const ExplodeOutput& output,
                      ExplodeWorkArea& work);

// Convenience for tools and tests: decodes a whole stream held in memory.
std::vector<std::uint8_t> ExplodeBuffer(std::span<const std::uint8_t> stream,
                                        ExplodeStatus* status = nullptr);

}  // namespace zemrak
