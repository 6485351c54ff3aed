// Fuzz target of the implode decoder: any bytes as a compressed stream, decoded whole and again
// through an input routine that delivers it in small, varying pieces; both decodes must agree.
// Every decoded result is then compressed again and must decode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "codec/explode.h"
#include "codec/implode.h"

namespace {

using zemrak::ExplodeStatus;

// Decodes the stream handing it over in pieces of 1 to 16 bytes, their sizes taken from the
// stream's own bytes so that the fuzzer can steer them.
std::vector<std::uint8_t> ExplodeInPieces(std::span<const std::uint8_t> stream,
                                          ExplodeStatus& status) {
  auto work = std::make_unique<zemrak::ExplodeWorkArea>();
  std::vector<std::uint8_t> decoded;
  std::size_t read_pos = 0;
  status = zemrak::Explode(
      [&](std::span<std::uint8_t> buffer) {
        if (read_pos >= stream.size()) return std::size_t{0};
        const std::size_t piece = 1 + (stream[read_pos] & 15);
        const std::size_t bytes = std::min({buffer.size(), stream.size() - read_pos, piece});
        std::copy_n(stream.data() + read_pos, bytes, buffer.data());
        read_pos += bytes;
        return bytes;
      },
      [&](std::span<const std::uint8_t> block) {
        if (block.size() > zemrak::kExplodeBlockBytes) std::abort();
        decoded.insert(decoded.end(), block.begin(), block.end());
      },
      *work);
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> stream(data, size);
  ExplodeStatus whole_status;
  const std::vector<std::uint8_t> whole = zemrak::ExplodeBuffer(stream, &whole_status);
  ExplodeStatus pieces_status;
  const std::vector<std::uint8_t> pieces = ExplodeInPieces(stream, pieces_status);
  if (whole_status != pieces_status || whole != pieces) std::abort();

  // Round trip of what came out, small results only to keep the encoder's time in bounds.
  if (!whole.empty() && whole.size() <= 4096) {
    const bool ascii = size > 0 && data[0] == 1;
    const unsigned dictionary = 1024u << (size > 1 ? (data[1] % 3) : 0);
    const auto encoded = zemrak::Implode(
        whole, ascii ? zemrak::ImplodeLiterals::Ascii : zemrak::ImplodeLiterals::Binary,
        dictionary);
    ExplodeStatus again_status;
    if (zemrak::ExplodeBuffer(encoded, &again_status) != whole ||
        again_status != ExplodeStatus::Done) {
      std::abort();
    }
  }
  return 0;
}
