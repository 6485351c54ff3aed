// Fuzz target of the implode encoder: byte 0 picks the mode (bit 0 the ASCII literal code, bits 1-2
// the dictionary size, bit 3 the exact parse as well), the rest is the data. The stream must decode
// back to the data, the parse must be one the format can code, and the fast parse's stream can
// never be smaller than the exact one's, the smallest the format allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "codec/explode.h"
#include "codec/implode.h"

namespace {

namespace fmt = zemrak::implode_format;

// Whether every step is a literal or a match the format can code, and together they cover the data.
bool Codable(std::span<const zemrak::ImplodeStep> steps, std::size_t size, unsigned dictionary) {
  std::size_t pos = 0;
  for (const zemrak::ImplodeStep& step : steps) {
    if (step.length == 1) {
      if (step.distance != 0) return false;
    } else {
      const std::size_t reach =
          step.length == fmt::kMinMatchBytes ? fmt::kShortMatchReach : dictionary;
      if (step.length > fmt::kMaxMatchBytes || step.distance == 0 || step.distance > pos ||
          step.distance > reach) {
        return false;
      }
    }
    pos += step.length;
  }
  return pos == size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  const auto literals =
      (mode & 1) != 0 ? zemrak::ImplodeLiterals::Ascii : zemrak::ImplodeLiterals::Binary;
  const unsigned dictionary = 1024u << ((mode >> 1) & 3) % 3;
  // The exact parse is slow on long inputs: only short ones take it.
  const bool exact_too = (mode & 8) != 0 && input.size() <= 2048;

  const std::vector<std::uint8_t> fast = zemrak::Implode(input, literals, dictionary);
  zemrak::ExplodeStatus status;
  if (zemrak::ExplodeBuffer(fast, &status) !=
          std::vector<std::uint8_t>(input.begin(), input.end()) ||
      status != zemrak::ExplodeStatus::Done) {
    std::abort();
  }
  if (!Codable(zemrak::ImplodeParse(input, literals, dictionary), input.size(), dictionary)) {
    std::abort();
  }
  if (exact_too) {
    const std::vector<std::uint8_t> exact =
        zemrak::Implode(input, literals, dictionary, zemrak::ImplodeEffort::Exact);
    if (exact.size() > fast.size()) std::abort();
    if (zemrak::ExplodeBuffer(exact) != std::vector<std::uint8_t>(input.begin(), input.end())) {
      std::abort();
    }
  }
  return 0;
}
