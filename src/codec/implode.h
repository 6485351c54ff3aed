// Encoder of the implode format, the compression of the data file's pictures, articles and lists.
// Its streams decode with Explode (codec/explode.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zemrak {

// How a stream codes its literal bytes: 8 raw bits each, or the format's fixed ASCII literal code
// (shorter for the letters, digits and punctuation of Latin text, longer for everything else).
enum class ImplodeLiterals { Binary, Ascii };

// How hard the encoder looks for the cheapest parse.
enum class ImplodeEffort {
  // A bounded search, many times faster than the exact one on pictures, whose streams stay
  // within about a per cent of the exact ones.
  Fast,
  // Every match the dictionary holds is weighed: the stream is the smallest the format allows.
  // Slow on pictures; the reference the fast search is measured against.
  Exact,
};

// One step of a parse: a literal (length 1, distance 0) or a match of length bytes that copies
// from distance bytes back.
struct ImplodeStep {
  std::uint16_t length;
  std::uint16_t distance;
};

// Encodes the data as one stream, header and end code included. dictionary_bytes is how far back
// a match may reach: 1024, 2048 or 4096; any other value throws std::invalid_argument.
// The encoder picks, under the format's fixed code lengths, the cheapest sequence of literals and
// matches among the matches it finds.
std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> data, ImplodeLiterals literals,
                                  unsigned dictionary_bytes,
                                  ImplodeEffort effort = ImplodeEffort::Fast);

// The parse Implode codes for the same arguments, from the first byte to the last.
std::vector<ImplodeStep> ImplodeParse(std::span<const std::uint8_t> data, ImplodeLiterals literals,
                                      unsigned dictionary_bytes,
                                      ImplodeEffort effort = ImplodeEffort::Fast);

}  // namespace zemrak
