/*
 * Compresses each resource in six modes on up to eight threads and keeps its shortest stream. All
 * streams are produced first, each in a slot of its own, and the choice is made after the threads
 * have joined.
 */
#include "issue_build/best_compression.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>

#include "codec/implode.h"

namespace zemrak {

std::vector<std::vector<std::uint8_t>> CompressBest(
    const std::vector<const std::vector<std::uint8_t>*>& resources) {
  struct Mode {
    ImplodeLiterals literals;
    unsigned dictionary_bytes;
  };
  static constexpr Mode kModes[] = {
      {ImplodeLiterals::Binary, 1024}, {ImplodeLiterals::Binary, 2048},
      {ImplodeLiterals::Binary, 4096}, {ImplodeLiterals::Ascii, 1024},
      {ImplodeLiterals::Ascii, 2048},  {ImplodeLiterals::Ascii, 4096}};
  constexpr std::size_t kModeCount = std::size(kModes);
  std::vector<std::vector<std::uint8_t>> streams(resources.size() * kModeCount);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // The shared counter hands each task to one thread, so no two write the same slot. Task 13 is
    // resource 13 / 6 = 2 in mode 13 % 6 = 1, binary literals with 2048 bytes.
    for (std::size_t task; (task = next.fetch_add(1)) < streams.size();) {
      const Mode& mode = kModes[task % kModeCount];
      streams[task] = Implode(*resources[task / kModeCount], mode.literals, mode.dictionary_bytes);
    }
  };
  const std::size_t thread_count =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < thread_count; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();

  std::vector<std::vector<std::uint8_t>> best(resources.size());
  for (std::size_t resource = 0; resource < resources.size(); ++resource) {
    for (std::size_t mode = 0; mode < kModeCount; ++mode) {
      std::vector<std::uint8_t>& stream = streams[resource * kModeCount + mode];
      // Mode 0 is taken unasked because best starts empty and nothing is shorter than that.
      if (mode == 0 || stream.size() < best[resource].size()) best[resource] = std::move(stream);
    }
  }
  return best;
}

std::vector<std::uint8_t> CompressBest(const std::vector<std::uint8_t>& bytes) {
  return std::move(CompressBest({&bytes}).front());
}

}  // namespace zemrak
