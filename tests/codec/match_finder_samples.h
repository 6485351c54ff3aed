// Small inputs for the tests of the implode encoder's match finders and parses: the kinds the
// issue holds and the ones that are hard for a match search (runs longer than the longest match,
// patterns of two or four bytes as dithering makes, matches only at the far end of the window).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "oracle/storm_oracle.h"

namespace zemrak::test_support {

struct FinderSample {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

inline std::vector<FinderSample> FinderSamples() {
  std::mt19937 random(5);
  std::vector<std::uint8_t> dithered;
  while (dithered.size() < 6000) {
    const std::size_t period = std::size_t{1} << (random() % 3);
    const std::size_t length = 3 + random() % 700;
    std::uint8_t pattern[4];
    for (std::uint8_t& value : pattern) value = static_cast<std::uint8_t>(random() % 3);
    for (std::size_t i = 0; i < length; ++i) dithered.push_back(pattern[i % period]);
  }
  std::vector<std::uint8_t> far = oracle::SampleRandomBytes(4096, 9);
  far.insert(far.end(), far.begin(), far.begin() + 600);
  std::vector<std::uint8_t> run(1500, 0xDB);
  run[700] = 1;
  return {
      {"CP866 text", oracle::SampleCp866Text(5000, 3)},
      {"indexed picture", oracle::SampleIndexedPicture(90, 60, 2)},
      {"dithered stretches", dithered},
      {"runs longer than the longest match", run},
      {"random bytes repeated 4096 back", far},
  };
}

}  // namespace zemrak::test_support
