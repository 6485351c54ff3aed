// The storm library's implode and explode, an independent implementation of the implode format,
// wrapped for the tests and benchmarks: they check our codec against it and measure against it.
// Also the sample inputs both of them feed to the two codecs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec/implode.h"

namespace zemrak::oracle {

// The six modes of the format: two literal codings, three dictionary sizes.
struct ImplodeMode {
  ImplodeLiterals literals;
  unsigned dictionary_bytes;
};
inline constexpr ImplodeMode kImplodeModes[] = {
    {ImplodeLiterals::Binary, 1024}, {ImplodeLiterals::Binary, 2048},
    {ImplodeLiterals::Binary, 4096}, {ImplodeLiterals::Ascii, 1024},
    {ImplodeLiterals::Ascii, 2048},  {ImplodeLiterals::Ascii, 4096},
};

inline const char* LiteralsName(ImplodeLiterals literals) {
  return literals == ImplodeLiterals::Ascii ? "ascii" : "binary";
}

// "binary dict 4096" and the like.
inline std::string Describe(const ImplodeMode& mode) {
  return std::string(LiteralsName(mode.literals)) + " dict " +
         std::to_string(mode.dictionary_bytes);
}

// Encodes data as one stream; aborts the test program if the library reports an error.
std::vector<std::uint8_t> OracleImplode(std::span<const std::uint8_t> data,
                                        ImplodeLiterals literals, unsigned dictionary_bytes);

struct OracleExplodeResult {
  unsigned error = 0;  // the library's result code: 0 when the stream decoded to its end code
  std::vector<std::uint8_t> bytes;
};

// Decodes a whole stream. The library refuses streams of kOracleMinStreamBytes or fewer, even the
// well-formed stream of an empty input.
OracleExplodeResult OracleExplode(std::span<const std::uint8_t> stream);
inline constexpr std::size_t kOracleMinStreamBytes = 4;

// Decodes a whole stream into out, dropping what does not fit, and returns the library's result
// code; written receives the decoded size. For throughput measurements that should not time a
// growing vector.
unsigned OracleExplodeInto(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out,
                           std::size_t& written);

// Sample inputs, the same on every run and machine.

// Russian-looking prose in code page 866: sentences of words from a small vocabulary, commas and
// full stops, lines of at most 72 columns ended by CR LF, paragraphs parted by an empty line.
std::vector<std::uint8_t> SampleCp866Text(std::size_t bytes, std::uint32_t seed = 1);

// An 8-bit indexed picture: a 768-byte palette (6-bit VGA components) followed by width x height
// colour indices of gradients, filled and outlined shapes and a little dithering noise.
std::vector<std::uint8_t> SampleIndexedPicture(unsigned width, unsigned height,
                                               std::uint32_t seed = 1);

std::vector<std::uint8_t> SampleRandomBytes(std::size_t bytes, std::uint32_t seed = 1);

}  // namespace zemrak::oracle
