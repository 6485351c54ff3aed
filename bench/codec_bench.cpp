// Our implode codec against the storm library's: decoding speed on the same streams, and the
// size of the streams each encoder makes, in every mode, on three kinds of data the issue holds:
// Russian prose, an indexed picture, and (as the worst case) random bytes.
//
// After Google Benchmark's own table the program prints plain lines of ratios:
//   explode speed ours/oracle <input> <literals>: N.NNx        (want >= 1.5)
//   size ours/oracle <input> <literals> dict <bytes>: 0.NNNN   (want <= 0.97)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "codec/explode.h"
#include "codec/implode.h"
#include "oracle/storm_oracle.h"

namespace zemrak {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Input {
  std::string name;
  Bytes bytes;
};

const std::vector<Input>& Inputs() {
  static const std::vector<Input> inputs = {
      {"text", oracle::SampleCp866Text(1 << 20)},
      {"picture", oracle::SampleIndexedPicture(640, 480)},
      {"random", oracle::SampleRandomBytes(256 << 10)},
  };
  return inputs;
}

using Mode = oracle::ImplodeMode;
constexpr const auto& kModes = oracle::kImplodeModes;

using oracle::LiteralsName;

// Decodes the whole stream into out with our decoder, as a reader would: through the input and
// output routines, with a fresh work area.
std::size_t OurExplode(const Bytes& stream, Bytes& out) {
  auto work = std::make_unique_for_overwrite<ExplodeWorkArea>();
  std::size_t read_pos = 0;
  std::size_t written = 0;
  const ExplodeStatus status = Explode(
      [&](std::span<std::uint8_t> buffer) {
        const std::size_t count = std::min(buffer.size(), stream.size() - read_pos);
        std::memcpy(buffer.data(), stream.data() + read_pos, count);
        read_pos += count;
        return count;
      },
      [&](std::span<const std::uint8_t> block) {
        const std::size_t count = std::min(block.size(), out.size() - written);
        std::memcpy(out.data() + written, block.data(), count);
        written += block.size();
      },
      *work);
  return status == ExplodeStatus::Done ? written : 0;
}

std::size_t OracleExplode(const Bytes& stream, Bytes& out) {
  std::size_t written = 0;
  return oracle::OracleExplodeInto(stream, out, written) == 0 ? written : 0;
}

// One decoding benchmark: a stream made by the oracle's encoder, decoded by one of the decoders.
void RegisterExplode(const std::string& name, const Input& input, Bytes stream, bool ours) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [&input, stream = std::move(stream), ours](benchmark::State& state) {
        Bytes out(input.bytes.size());
        for (auto _ : state) {
          const std::size_t written = ours ? OurExplode(stream, out) : OracleExplode(stream, out);
          if (written != input.bytes.size()) {
            state.SkipWithError("the stream did not decode to its input");
            break;
          }
          benchmark::DoNotOptimize(out.data());
          benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(input.bytes.size()));
      })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.3);
}

void RegisterImplode(const std::string& name, const Input& input, Mode mode, bool ours) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [&input, mode, ours](benchmark::State& state) {
        for (auto _ : state) {
          Bytes stream =
              ours ? Implode(input.bytes, mode.literals, mode.dictionary_bytes)
                   : oracle::OracleImplode(input.bytes, mode.literals, mode.dictionary_bytes);
          benchmark::DoNotOptimize(stream.data());
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(input.bytes.size()));
      })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.3);
}

struct SpeedPair {
  std::string label;
  std::string ours;
  std::string oracle;
  std::size_t bytes;
};

std::vector<SpeedPair>& SpeedPairs() {
  static std::vector<SpeedPair> pairs;
  return pairs;
}

void RegisterAll() {
  std::vector<SpeedPair>& speed_pairs = SpeedPairs();
  for (const Input& input : Inputs()) {
    for (ImplodeLiterals literals : {ImplodeLiterals::Binary, ImplodeLiterals::Ascii}) {
      const std::string label = input.name + " " + LiteralsName(literals);
      const Bytes stream = oracle::OracleImplode(input.bytes, literals, 4096);
      SpeedPair pair{label, "explode/ours/" + input.name + "/" + LiteralsName(literals),
                     "explode/oracle/" + input.name + "/" + LiteralsName(literals),
                     input.bytes.size()};
      RegisterExplode(pair.ours, input, stream, true);
      RegisterExplode(pair.oracle, input, stream, false);
      speed_pairs.push_back(pair);
    }
  }
  for (const Input& input : Inputs()) {
    const Mode mode = kModes[2];
    RegisterImplode("implode/ours/" + input.name + "/binary/4096", input, mode, true);
    RegisterImplode("implode/oracle/" + input.name + "/binary/4096", input, mode, false);
  }
}

void PrintSummary() {
  double ours_total_ms = 0;
  double oracle_total_ms = 0;
  for (const SpeedPair& pair : SpeedPairs()) {
    const double ours_ms = bench::RealTimeSeconds(pair.ours) * 1e3;
    const double oracle_ms = bench::RealTimeSeconds(pair.oracle) * 1e3;
    if (ours_ms <= 0 || oracle_ms <= 0) continue;
    ours_total_ms += ours_ms;
    oracle_total_ms += oracle_ms;
    std::printf("explode speed ours/oracle %-16s %5.2fx  (ours %6.0f MB/s, oracle %6.0f MB/s)\n",
                (pair.label + ":").c_str(), oracle_ms / ours_ms, pair.bytes / ours_ms / 1e3,
                pair.bytes / oracle_ms / 1e3);
  }
  if (ours_total_ms > 0) {
    std::printf("explode speed ours/oracle %-16s %5.2fx  (goal >= 1.5)\n",
                "all streams:", oracle_total_ms / ours_total_ms);
  }

  std::printf("\n");
  double worst_compressible = 0;
  for (const Input& input : Inputs()) {
    for (const Mode& mode : kModes) {
      const Bytes ours = Implode(input.bytes, mode.literals, mode.dictionary_bytes);
      const Bytes peer = oracle::OracleImplode(input.bytes, mode.literals, mode.dictionary_bytes);
      Bytes check(input.bytes.size());
      if (OracleExplode(ours, check) != input.bytes.size() || check != input.bytes) {
        std::printf("our stream of %s does not decode with the oracle\n", input.name.c_str());
        return;
      }
      const double ratio = static_cast<double>(ours.size()) / static_cast<double>(peer.size());
      if (input.name != "random") worst_compressible = std::max(worst_compressible, ratio);
      const std::string label = input.name + " " + LiteralsName(mode.literals) + " dict " +
                                std::to_string(mode.dictionary_bytes) + ":";
      std::printf("size ours/oracle %-26s %.4f  (ours %7zu bytes, oracle %7zu bytes, input %7zu)\n",
                  label.c_str(), ratio, ours.size(), peer.size(), input.bytes.size());
    }
  }
  std::printf("size ours/oracle %-26s %.4f  (goal <= 0.97)\n",
              "worst text/picture:", worst_compressible);
}

const bool kRegistered = [] {
  RegisterAll();
  return bench::AddSummary(PrintSummary);
}();

}  // namespace
}  // namespace zemrak
