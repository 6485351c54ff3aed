// Our implode codec against the storm library's, in every mode, on the sample issue's own
// articles and lists and its pictures (decompressed, as the reader stores them) beside synthetic
// Russian prose, a synthetic indexed picture and, as the worst case, random bytes.
//
// After Google Benchmark's own table the program prints plain lines of ratios, each measured in
// this run:
//   implode <input> <mode>: speed ours/peer N.NNx ... size ours/peer 0.NNNN, fast/exact 1.NNNN
//     (the speed is the median of rounds in which ours and the peer's take turns, on CPU time)
//     (goals: speed >= 1, size < 1 on text and pictures, fast within 1% of the exact parse)
//   explode <input> <literals>: ours/peer on the peer's streams N.NNx, our streams/the peer's
//     N.NNx  (goals: >= 1.5 against the peer; our own streams within 1.2x of the peer's)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "codec/explode.h"
#include "codec/implode.h"
#include "issue_build/issue_file.h"
#include "oracle/storm_oracle.h"
#include "storage/data_file.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One kind of data: the resources it is made of, each compressed on its own.
struct Input {
  std::string name;
  std::vector<Bytes> items;
  std::size_t bytes = 0;
  bool compressible = true;  // text or pictures, which our streams must beat the peer's on
};

Input MakeInput(std::string name, std::vector<Bytes> items, bool compressible = true) {
  Input input{std::move(name), std::move(items), 0, compressible};
  for (const Bytes& item : input.items) input.bytes += item.size();
  return input;
}

// The sample issue's articles and lists, and its pictures, decompressed; empty when the build
// made no sample.
std::pair<std::vector<Bytes>, std::vector<Bytes>> SampleResources() {
  std::vector<Bytes> texts;
  std::vector<Bytes> pictures;
  const auto path = std::filesystem::path(ZEMRAK_SAMPLE_ISSUE_DIR) / kDataFileName;
  if (!std::filesystem::exists(path)) return {};
  static const Bytes file = test_support::ReadFileBytes(path);
  const auto issue = IssueFile::Open(file);
  if (!issue) return {};
  auto add = [&](std::vector<Bytes>& to, std::int32_t offset) {
    DecodedResource resource = issue->ResourceAt(offset);
    if (resource.Ok()) to.push_back(std::move(resource.Bytes));
  };
  const DataFileHeader& h = issue->Header();
  for (std::uint16_t n = 1; n <= h.ArticleCount; ++n) add(texts, issue->ArticleOffset(n));
  for (std::uint16_t n = 1; n <= h.ListCount; ++n) add(texts, issue->ListOffset(n));
  for (std::int32_t offset :
       {h.TitlePicture, h.BackgroundPicture, h.ListBackground, h.InfoPicture, h.ArticleBackdrop,
        h.CoverPicture1, h.CoverPicture2, h.CoverPicture3, h.CoverPicture4}) {
    add(pictures, offset);
  }
  return {std::move(texts), std::move(pictures)};
}

const std::vector<Input>& Inputs() {
  static const std::vector<Input> inputs = [] {
    std::vector<Input> list;
    auto [texts, pictures] = SampleResources();
    if (!texts.empty()) list.push_back(MakeInput("sample texts", std::move(texts)));
    if (!pictures.empty()) list.push_back(MakeInput("sample pictures", std::move(pictures)));
    list.push_back(MakeInput("text", {oracle::SampleCp866Text(1 << 20)}));
    list.push_back(MakeInput("picture", {oracle::SampleIndexedPicture(640, 480)}));
    list.push_back(MakeInput("random", {oracle::SampleRandomBytes(256 << 10)}, false));
    return list;
  }();
  return inputs;
}

using Mode = oracle::ImplodeMode;
constexpr const auto& kModes = oracle::kImplodeModes;
using oracle::Describe;
using oracle::LiteralsName;

std::string Slug(const std::string& name) {
  std::string slug = name;
  std::replace(slug.begin(), slug.end(), ' ', '-');
  return slug;
}

std::vector<Bytes> OurStreams(const Input& input, const Mode& mode, ImplodeEffort effort) {
  std::vector<Bytes> streams;
  for (const Bytes& item : input.items) {
    streams.push_back(Implode(item, mode.literals, mode.dictionary_bytes, effort));
  }
  return streams;
}

std::vector<Bytes> PeerStreams(const Input& input, const Mode& mode) {
  std::vector<Bytes> streams;
  for (const Bytes& item : input.items) {
    streams.push_back(oracle::OracleImplode(item, mode.literals, mode.dictionary_bytes));
  }
  return streams;
}

std::size_t TotalBytes(const std::vector<Bytes>& streams) {
  std::size_t total = 0;
  for (const Bytes& stream : streams) total += stream.size();
  return total;
}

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

// Decodes every stream of an input with one of the decoders.
void RegisterExplode(const std::string& name, const Input& input, std::vector<Bytes> streams,
                     bool ours) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [&input, streams = std::move(streams), ours](benchmark::State& state) {
        std::vector<Bytes> out;
        for (const Bytes& item : input.items) out.emplace_back(item.size());
        for (auto _ : state) {
          for (std::size_t i = 0; i < streams.size(); ++i) {
            const std::size_t written =
                ours ? OurExplode(streams[i], out[i]) : OracleExplode(streams[i], out[i]);
            if (written != input.items[i].size()) {
              state.SkipWithError("a stream did not decode to its input");
              return;
            }
            benchmark::DoNotOptimize(out[i].data());
          }
          benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(input.bytes));
      })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.2);
}

// The CPU times of each round of one input's implode in one mode, ours and the peer's.
struct ImplodeRounds {
  std::vector<double> ours;
  std::vector<double> peer;
};

std::map<std::string, ImplodeRounds>& Rounds() {
  static std::map<std::string, ImplodeRounds> rounds;
  return rounds;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Ours and the peer's implode of the input take turns, the first of the two swapped each round,
// each timed on the thread's CPU clock. On a shared machine one run after the other moved the
// ratio by several per cent from run to run, as the load came and went between the two; taking
// turns, both see the same load, and the median of the rounds' ratios drops the rounds it hit.
// The benchmark's own time is ours.
void RegisterImplode(const std::string& name, const Input& input, Mode mode) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [&input, mode, name](benchmark::State& state) {
        ImplodeRounds& rounds = Rounds()[name];
        rounds = {};  // only the last run, the one reported, counts
        bool ours_first = (state.iterations() & 1) == 0;
        for (auto _ : state) {
          double seconds[2] = {0, 0};  // ours, the peer's
          for (const bool ours : {ours_first, !ours_first}) {
            const double start = bench::ThreadCpuSeconds();
            for (const Bytes& item : input.items) {
              Bytes stream = ours ? Implode(item, mode.literals, mode.dictionary_bytes)
                                  : oracle::OracleImplode(item, mode.literals,
                                                          mode.dictionary_bytes);
              benchmark::DoNotOptimize(stream.data());
            }
            seconds[ours ? 0 : 1] = bench::ThreadCpuSeconds() - start;
          }
          ours_first = !ours_first;
          rounds.ours.push_back(seconds[0]);
          rounds.peer.push_back(seconds[1]);
          state.SetIterationTime(seconds[0]);
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(input.bytes));
      })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.4);
}

// Of the rounds of an implode benchmark: the median of peer/ours, and the median time of each in
// ms; zeros when it did not run.
struct ImplodeTimes {
  double speed = 0;
  double ours_ms = 0;
  double peer_ms = 0;
};

ImplodeTimes MeasuredImplode(const std::string& name) {
  const auto found = Rounds().find(name);
  if (found == Rounds().end() || found->second.ours.empty()) return {};
  const ImplodeRounds& rounds = found->second;
  std::vector<double> ratios;
  for (std::size_t i = 0; i < rounds.ours.size(); ++i) {
    if (rounds.ours[i] > 0) ratios.push_back(rounds.peer[i] / rounds.ours[i]);
  }
  return {Median(ratios), Median(rounds.ours) * 1e3, Median(rounds.peer) * 1e3};
}

std::string ImplodeName(const Input& input, const Mode& mode) {
  return std::string("implode/ours-and-peer/") + Slug(input.name) + "/" +
         LiteralsName(mode.literals) + "/" + std::to_string(mode.dictionary_bytes);
}

std::string ExplodeName(const Input& input, ImplodeLiterals literals, const char* what) {
  return std::string("explode/") + what + "/" + Slug(input.name) + "/" + LiteralsName(literals);
}

// Explode is measured on the 4096-byte dictionary, the one most streams use.
constexpr unsigned kExplodeDictionaryBytes = 4096;

void RegisterAll() {
  for (const Input& input : Inputs()) {
    for (ImplodeLiterals literals : {ImplodeLiterals::Binary, ImplodeLiterals::Ascii}) {
      const Mode mode{literals, kExplodeDictionaryBytes};
      RegisterExplode(ExplodeName(input, literals, "ours-peer-streams"), input,
                      PeerStreams(input, mode), true);
      RegisterExplode(ExplodeName(input, literals, "peer-peer-streams"), input,
                      PeerStreams(input, mode), false);
      RegisterExplode(ExplodeName(input, literals, "ours-own-streams"), input,
                      OurStreams(input, mode, ImplodeEffort::Fast), true);
    }
  }
  for (const Input& input : Inputs()) {
    for (const Mode& mode : kModes) {
      RegisterImplode(ImplodeName(input, mode), input, mode);
    }
  }
}

double Ms(const std::string& name) { return bench::RealTimeSeconds(name) * 1e3; }

void PrintSummary() {
  double worst_explode = 1e9;
  double worst_own_streams = 0;
  for (const Input& input : Inputs()) {
    for (ImplodeLiterals literals : {ImplodeLiterals::Binary, ImplodeLiterals::Ascii}) {
      const double ours_ms = Ms(ExplodeName(input, literals, "ours-peer-streams"));
      const double peer_ms = Ms(ExplodeName(input, literals, "peer-peer-streams"));
      const double own_ms = Ms(ExplodeName(input, literals, "ours-own-streams"));
      if (ours_ms <= 0 || peer_ms <= 0 || own_ms <= 0) continue;
      worst_explode = std::min(worst_explode, peer_ms / ours_ms);
      worst_own_streams = std::max(worst_own_streams, own_ms / ours_ms);
      const Mode mode{literals, kExplodeDictionaryBytes};
      const double size_ratio =
          static_cast<double>(TotalBytes(OurStreams(input, mode, ImplodeEffort::Fast))) /
          static_cast<double>(TotalBytes(PeerStreams(input, mode)));
      std::printf(
          "explode %-16s %-6s: ours/peer on the peer's streams %5.2fx, our streams/the peer's "
          "%4.2fx  (ours %5.0f MB/s on the peer's, %5.0f MB/s on ours; peer %5.0f MB/s; "
          "streams ours/peer %.4f)\n",
          input.name.c_str(), LiteralsName(literals), peer_ms / ours_ms, own_ms / ours_ms,
          input.bytes / ours_ms / 1e3, input.bytes / own_ms / 1e3, input.bytes / peer_ms / 1e3,
          size_ratio);
    }
  }
  std::printf(
      "explode worst ours/peer %.2fx (goal >= 1.5), worst our streams/the peer's %.2fx "
      "(goal <= 1.2)\n\n",
      worst_explode, worst_own_streams);

  double slowest = 1e9;
  double largest = 0;
  double farthest = 0;
  for (const Input& input : Inputs()) {
    for (const Mode& mode : kModes) {
      const std::vector<Bytes> fast = OurStreams(input, mode, ImplodeEffort::Fast);
      const std::vector<Bytes> exact = OurStreams(input, mode, ImplodeEffort::Exact);
      const std::vector<Bytes> peer = PeerStreams(input, mode);
      for (std::size_t i = 0; i < fast.size(); ++i) {
        const oracle::OracleExplodeResult check = oracle::OracleExplode(fast[i]);
        if (check.error != 0 || check.bytes != input.items[i]) {
          std::printf("our stream of %s does not decode with the peer\n", input.name.c_str());
          return;
        }
      }
      const ImplodeTimes times = MeasuredImplode(ImplodeName(input, mode));
      const double size = static_cast<double>(TotalBytes(fast)) / TotalBytes(peer);
      const double from_exact = static_cast<double>(TotalBytes(fast)) / TotalBytes(exact);
      if (input.compressible) {
        if (times.speed > 0) slowest = std::min(slowest, times.speed);
        largest = std::max(largest, size);
        farthest = std::max(farthest, from_exact);
      }
      std::printf(
          "implode %-16s %-17s: speed ours/peer %5.2fx (ours %6.2f MB/s, peer %6.2f MB/s)  "
          "size ours/peer %.4f (ours %7zu, exact %7zu, peer %7zu, input %7zu)  fast/exact "
          "%.4f\n",
          input.name.c_str(), Describe(mode).c_str(),
          times.speed, times.ours_ms > 0 ? input.bytes / times.ours_ms / 1e3 : 0.0,
          times.peer_ms > 0 ? input.bytes / times.peer_ms / 1e3 : 0.0, size, TotalBytes(fast),
          TotalBytes(exact), TotalBytes(peer), input.bytes, from_exact);
    }
  }
  std::printf(
      "implode text and pictures: slowest speed ours/peer %.2fx (goal >= 1), largest size "
      "ours/peer %.4f (goal < 1), farthest fast/exact %.4f (goal <= 1.01)\n",
      slowest, largest, farthest);
}

const bool kRegistered = [] {
  RegisterAll();
  return bench::AddSummary(PrintSummary);
}();

}  // namespace
}  // namespace zemrak
