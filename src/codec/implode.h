// Encoder of the implode format, the compression of the data file's pictures, articles and lists.
// Its streams decode with Explode (platform/explode.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zemrak {

// How a stream codes its literal bytes: 8 raw bits each, or the format's fixed ASCII literal code
// (shorter for the letters, digits and punctuation of Latin text, longer for everything else).
enum class ImplodeLiterals { Binary, Ascii };

// Encodes the data as one stream, header and end code included. dictionary_bytes is how far back
// a match may reach: 1024, 2048 or 4096; any other value throws std::invalid_argument.
// The encoder picks, under the format's fixed code lengths, the cheapest sequence of literals and
// matches among the matches it finds, so its streams are small rather than fast to make.
std::vector<std::uint8_t> Implode(std::span<const std::uint8_t> data, ImplodeLiterals literals,
                                  unsigned dictionary_bytes);

}  // namespace zemrak
