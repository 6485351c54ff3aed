// Our implode codec against the storm library's, in every mode, on the sample issue's own
// articles and lists and its pictures (decompressed, as the reader stores them) beside synthetic
// Russian prose, a synthetic indexed picture and, as the worst case, random bytes.
//
// After Google Benchmark's own table the program prints plain lines of ratios, each measured in
// this run:
//   implode <input> <mode>: speed ours/peer N.NNx ... size ours/peer 0.NNNN, fast/exact 1.NNNN
//     (goals: speed >= 1, size < 1 on text and pictures, fast within 1% of the exact parse)
//   explode <input> <literals>: ours/peer on the peer's streams N.NNx, our streams/the peer's
//     N.NNx  (goals: >= 1.5 against the peer; our own streams within 1.2x of the peer's)
// Each ratio of speeds is the median of rounds in which the codecs compared take turns, on CPU
// time.
//
// Then one line per input size, from small resources to inputs of many megabytes:
//   implode size <input> <mode>: warm N.NNx, varied N.NNx, after other work N.NNx, first call
//     N.NNx, own process N.NNx, peak ours/peer A / B MB
// warm: one call after another on the same input; varied (the small inputs): one call after
// another, each round on another input of the same kind and size, so that neither codec's branches
// learn the one input they are given again and again; after other work: before each call the caches
// are filled with other data; first call: the one call of a fresh process (the call's CPU time);
// own process: our codec tool against a peer front of the same shape (read standard input, one
// call, write standard output), each a process of its own (the process's whole CPU time); peak:
// the largest resident memory of the process of one call. All are ours/peer speed (goal >= 1)
// but peak, which is megabytes (goal: ours <= 40 MB at every size).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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

// The CPU seconds of each contender in each round of a benchmark run in turns, by name.
std::map<std::string, std::vector<std::vector<double>>>& TurnTimes() {
  static std::map<std::string, std::vector<std::vector<double>>> times;
  return times;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// One of the contenders of a benchmark in turns: it does its work on the whole input once and
// answers whether the work came out right.
using Contender = std::function<bool()>;

// Contenders that take turns on one input: in each round each runs once, the first of them moving
// on by one from round to round, each timed on the thread's CPU clock. On a shared machine,
// running one for a while and then the other moved their ratio by several per cent from run to
// run as the load came and went between the two; taking turns, all see the same load, and the
// median of the rounds' ratios drops the rounds it hit. The benchmark's own time is the first
// contender's. before_each, when given, runs before each turn, untimed.
void RegisterTurns(const std::string& name, std::size_t input_bytes,
                   std::vector<Contender> contenders, std::function<void()> before_each = {}) {
  benchmark::RegisterBenchmark(
      name.c_str(),
      [name, input_bytes, contenders = std::move(contenders),
       before_each = std::move(before_each)](benchmark::State& state) {
        std::vector<std::vector<double>>& times = TurnTimes()[name];
        times.assign(contenders.size(), {});  // only the last run, the one reported, counts
        std::size_t first = 0;
        std::vector<double> seconds(contenders.size());
        for (auto _ : state) {
          for (std::size_t turn = 0; turn < contenders.size(); ++turn) {
            const std::size_t who = (first + turn) % contenders.size();
            if (before_each) before_each();
            const double start = bench::ThreadCpuSeconds();
            const bool right = contenders[who]();
            seconds[who] = bench::ThreadCpuSeconds() - start;
            if (!right) {
              state.SkipWithError("a contender's work did not come out right");
              times.assign(contenders.size(), {});
              return;
            }
          }
          first = (first + 1) % contenders.size();
          for (std::size_t who = 0; who < contenders.size(); ++who) {
            times[who].push_back(seconds[who]);
          }
          state.SetIterationTime(seconds[0]);
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                                static_cast<std::int64_t>(input_bytes));
      })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.4);
}

// Of a benchmark run in turns: the median over its rounds of contender over's time divided by
// contender under's, 0 when it did not run.
double TurnRatio(const std::string& name, std::size_t over, std::size_t under) {
  const auto found = TurnTimes().find(name);
  if (found == TurnTimes().end()) return 0;
  const std::vector<std::vector<double>>& times = found->second;
  std::vector<double> ratios;
  for (std::size_t round = 0; round < times[under].size(); ++round) {
    if (times[under][round] > 0) ratios.push_back(times[over][round] / times[under][round]);
  }
  return Median(std::move(ratios));
}

// The median time of a contender's rounds in ms, 0 when it did not run.
double TurnMs(const std::string& name, std::size_t who) {
  const auto found = TurnTimes().find(name);
  return found == TurnTimes().end() ? 0 : Median(found->second[who]) * 1e3;
}

// A decoder's turn on every stream of an input, each stream decoded into its own buffer.
Contender ExplodeTurn(const Input& input, std::vector<Bytes> streams, bool ours) {
  auto out = std::make_shared<std::vector<Bytes>>();
  for (const Bytes& item : input.items) out->emplace_back(item.size());
  return [&input, streams = std::move(streams), ours, out] {
    for (std::size_t i = 0; i < streams.size(); ++i) {
      Bytes& to = (*out)[i];
      const std::size_t written = ours ? OurExplode(streams[i], to) : OracleExplode(streams[i], to);
      if (written != input.items[i].size()) return false;
      benchmark::DoNotOptimize(to.data());
    }
    benchmark::ClobberMemory();
    return true;
  };
}

// An encoder's turn on every resource of an input.
Contender ImplodeTurn(const Input& input, Mode mode, bool ours) {
  return [&input, mode, ours] {
    for (const Bytes& item : input.items) {
      Bytes stream = ours ? Implode(item, mode.literals, mode.dictionary_bytes)
                          : oracle::OracleImplode(item, mode.literals, mode.dictionary_bytes);
      benchmark::DoNotOptimize(stream.data());
    }
    return true;
  };
}

// The contenders of each implode benchmark, and of each explode benchmark.
enum ImplodeContender : std::size_t { kOurImplode, kPeerImplode };
enum ExplodeContender : std::size_t { kOursOnPeerStreams, kPeerOnPeerStreams, kOursOnOwnStreams };

std::string ImplodeName(const Input& input, const Mode& mode) {
  return std::string("implode/") + Slug(input.name) + "/" + LiteralsName(mode.literals) + "/" +
         std::to_string(mode.dictionary_bytes);
}

std::string ExplodeName(const Input& input, ImplodeLiterals literals) {
  return std::string("explode/") + Slug(input.name) + "/" + LiteralsName(literals);
}

// Explode is measured on the 4096-byte dictionary, the one most streams use.
constexpr unsigned kExplodeDictionaryBytes = 4096;

void RegisterAll() {
  for (const Input& input : Inputs()) {
    for (ImplodeLiterals literals : {ImplodeLiterals::Binary, ImplodeLiterals::Ascii}) {
      const Mode mode{literals, kExplodeDictionaryBytes};
      std::vector<Contender> contenders(3);
      contenders[kOursOnPeerStreams] = ExplodeTurn(input, PeerStreams(input, mode), true);
      contenders[kPeerOnPeerStreams] = ExplodeTurn(input, PeerStreams(input, mode), false);
      contenders[kOursOnOwnStreams] =
          ExplodeTurn(input, OurStreams(input, mode, ImplodeEffort::Fast), true);
      RegisterTurns(ExplodeName(input, literals), input.bytes, std::move(contenders));
    }
  }
  for (const Input& input : Inputs()) {
    for (const Mode& mode : kModes) {
      std::vector<Contender> contenders(2);
      contenders[kOurImplode] = ImplodeTurn(input, mode, true);
      contenders[kPeerImplode] = ImplodeTurn(input, mode, false);
      RegisterTurns(ImplodeName(input, mode), input.bytes, std::move(contenders));
    }
  }
}

void PrintSummary() {
  double worst_explode = 1e9;
  double worst_own_streams = 0;
  for (const Input& input : Inputs()) {
    for (ImplodeLiterals literals : {ImplodeLiterals::Binary, ImplodeLiterals::Ascii}) {
      const std::string name = ExplodeName(input, literals);
      const double ours_ms = TurnMs(name, kOursOnPeerStreams);
      const double peer_ms = TurnMs(name, kPeerOnPeerStreams);
      const double own_ms = TurnMs(name, kOursOnOwnStreams);
      if (ours_ms <= 0 || peer_ms <= 0 || own_ms <= 0) continue;
      const double against_peer = TurnRatio(name, kPeerOnPeerStreams, kOursOnPeerStreams);
      const double own_streams = TurnRatio(name, kOursOnOwnStreams, kOursOnPeerStreams);
      worst_explode = std::min(worst_explode, against_peer);
      worst_own_streams = std::max(worst_own_streams, own_streams);
      const Mode mode{literals, kExplodeDictionaryBytes};
      const double size_ratio =
          static_cast<double>(TotalBytes(OurStreams(input, mode, ImplodeEffort::Fast))) /
          static_cast<double>(TotalBytes(PeerStreams(input, mode)));
      std::printf(
          "explode %-16s %-6s: ours/peer on the peer's streams %5.2fx, our streams/the peer's "
          "%4.2fx  (ours %5.0f MB/s on the peer's, %5.0f MB/s on ours; peer %5.0f MB/s; "
          "streams ours/peer %.4f)\n",
          input.name.c_str(), LiteralsName(literals), against_peer, own_streams,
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
      const std::string name = ImplodeName(input, mode);
      const double speed = TurnRatio(name, kPeerImplode, kOurImplode);
      const double ours_ms = TurnMs(name, kOurImplode);
      const double peer_ms = TurnMs(name, kPeerImplode);
      const double size = static_cast<double>(TotalBytes(fast)) / TotalBytes(peer);
      const double from_exact = static_cast<double>(TotalBytes(fast)) / TotalBytes(exact);
      if (input.compressible) {
        if (speed > 0) slowest = std::min(slowest, speed);
        largest = std::max(largest, size);
        farthest = std::max(farthest, from_exact);
      }
      std::printf(
          "implode %-16s %-17s: speed ours/peer %5.2fx (ours %6.2f MB/s, peer %6.2f MB/s)  "
          "size ours/peer %.4f (ours %7zu, exact %7zu, peer %7zu, input %7zu)  fast/exact "
          "%.4f\n",
          input.name.c_str(), Describe(mode).c_str(), speed,
          ours_ms > 0 ? input.bytes / ours_ms / 1e3 : 0.0,
          peer_ms > 0 ? input.bytes / peer_ms / 1e3 : 0.0, size, TotalBytes(fast),
          TotalBytes(exact), TotalBytes(peer), input.bytes, from_exact);
    }
  }
  std::printf(
      "implode text and pictures: slowest speed ours/peer %.2fx (goal >= 1), largest size "
      "ours/peer %.4f (goal < 1), farthest fast/exact %.4f (goal <= 1.01)\n",
      slowest, largest, farthest);
}

// ---- Input sizes --------------------------------------------------------------------------------

// One input of the size lines, with the mode the data file would use for it.
struct SizedInput {
  std::string name;
  Bytes bytes;
  Mode mode;
  bool warm;         // also measured one call after another (the small ones and the picture)
  bool own_process;  // also measured as our tool against the peer's front
  // Other inputs of the same kind and size, for the varied calls (the small ones).
  std::vector<Bytes> others = {};
};

// Russian prose and an indexed picture in the sizes of the issue's resources, a whole screen
// picture, a mixed stream of both, and prose of many megabytes.
const std::vector<SizedInput>& SizedInputs() {
  static const std::vector<SizedInput> inputs = [] {
    const Mode text{ImplodeLiterals::Ascii, 4096};
    const Mode picture{ImplodeLiterals::Binary, 4096};
    std::vector<SizedInput> list;
    constexpr std::uint32_t kOthers = 32;
    const auto texts = [](std::size_t bytes, std::uint32_t seed) {
      std::vector<Bytes> others;
      for (std::uint32_t i = 1; i <= kOthers; ++i)
        others.push_back(oracle::SampleCp866Text(bytes, seed + 1000 * i));
      return others;
    };
    const auto pictures = [](unsigned width, unsigned height, std::uint32_t seed) {
      std::vector<Bytes> others;
      for (std::uint32_t i = 1; i <= kOthers; ++i)
        others.push_back(oracle::SampleIndexedPicture(width, height, seed + 1000 * i));
      return others;
    };
    list.push_back({"text 0.8 KB", oracle::SampleCp866Text(800, 21), text, true, false,
                    texts(800, 21)});
    list.push_back({"text 2 KB", oracle::SampleCp866Text(2048, 22), text, true, false,
                    texts(2048, 22)});
    list.push_back({"text 8 KB", oracle::SampleCp866Text(8192, 23), text, true, false,
                    texts(8192, 23)});
    list.push_back({"picture 2 KB", oracle::SampleIndexedPicture(40, 32, 24), picture, true,
                    false, pictures(40, 32, 24)});
    list.push_back({"picture 8 KB", oracle::SampleIndexedPicture(100, 74, 25), picture, true,
                    false, pictures(100, 74, 25)});
    list.push_back(
        {"picture 300 KB", oracle::SampleIndexedPicture(640, 480, 26), picture, true, true});
    Bytes mixed;
    while (mixed.size() < (1u << 20)) {
      const Bytes prose =
          oracle::SampleCp866Text(96 << 10, static_cast<std::uint32_t>(mixed.size()));
      const Bytes screen =
          oracle::SampleIndexedPicture(320, 200, static_cast<std::uint32_t>(mixed.size()));
      mixed.insert(mixed.end(), prose.begin(), prose.end());
      mixed.insert(mixed.end(), screen.begin(), screen.end());
    }
    mixed.resize(1u << 20);
    list.push_back({"mixed 1 MiB", std::move(mixed), picture, false, true});
    for (const unsigned mib : {1u, 4u, 16u}) {
      list.push_back({"text " + std::to_string(mib) + " MiB",
                      oracle::SampleCp866Text(std::size_t{mib} << 20, 30 + mib), text, false,
                      false});
    }
    return list;
  }();
  return inputs;
}

// Fills the caches with other data, as other work between two calls does.
void DoOtherWork() {
  static std::vector<std::uint64_t> other(std::size_t{32} << 17);  // 32 MB
  for (std::size_t i = 0; i < other.size(); i += 8) other[i] += i;
  benchmark::DoNotOptimize(other.data());
}

std::string SizeName(const SizedInput& input, const char* how) {
  return std::string("implode-size/") + Slug(input.name) + "/" + how;
}

void RegisterSizes() {
  for (const SizedInput& input : SizedInputs()) {
    const Mode mode = input.mode;
    auto call = [&input, mode](bool ours) -> Contender {
      return [&input, mode, ours] {
        Bytes stream =
            ours ? Implode(input.bytes, mode.literals, mode.dictionary_bytes)
                 : oracle::OracleImplode(input.bytes, mode.literals, mode.dictionary_bytes);
        benchmark::DoNotOptimize(stream.data());
        return !stream.empty();
      };
    };
    if (input.warm) {
      RegisterTurns(SizeName(input, "warm"), input.bytes.size(), {call(true), call(false)});
    }
    if (!input.others.empty()) {
      // Each contender goes through the other inputs in the same order, one a round.
      auto varied = [&input, mode](bool ours) -> Contender {
        return [&input, mode, ours, next = std::size_t{0}]() mutable {
          const Bytes& bytes = input.others[next++ % input.others.size()];
          Bytes stream = ours ? Implode(bytes, mode.literals, mode.dictionary_bytes)
                              : oracle::OracleImplode(bytes, mode.literals, mode.dictionary_bytes);
          benchmark::DoNotOptimize(stream.data());
          return !stream.empty();
        };
      };
      RegisterTurns(SizeName(input, "varied"), input.bytes.size(), {varied(true), varied(false)});
    }
    RegisterTurns(SizeName(input, "after-other-work"), input.bytes.size(),
                  {call(true), call(false)}, DoOtherWork);
  }
}

// A child process's run: the CPU seconds its one call took and its largest resident memory (as
// the helper reports them), and the process's whole CPU seconds.
struct ChildRun {
  bool ok = false;
  double call_seconds = 0;
  double process_seconds = 0;
  double peak_mb = 0;
};

// Runs a program with the file as its standard input and its standard output thrown away.
ChildRun RunChild(const std::vector<std::string>& arguments, const std::string& input_path) {
  ChildRun run;
  int report[2];
  if (pipe(report) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, report[1], 2);
  posix_spawn_file_actions_addclose(&actions, report[0]);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(report[1]);
  std::string said;
  char buffer[256];
  ssize_t got;
  while (spawned == 0 && (got = read(report[0], buffer, sizeof buffer)) > 0)
    said.append(buffer, got);
  close(report[0]);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  long peak_kb = 0;
  if (std::sscanf(said.c_str(), "%lf %ld", &run.call_seconds, &peak_kb) == 2) {
    run.peak_mb = static_cast<double>(peak_kb) / 1024.0;
  }
  run.process_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 +
                        usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
  return run;
}

// The processes' runs of one input: for each contender, every round.
struct ProcessFigures {
  double first_call = 0;   // ours/peer speed of the first call of a process
  double own_process = 0;  // ours/peer speed of our tool against the peer's front
  double peak_ours = 0;
  double peak_peer = 0;
};

ProcessFigures MeasureProcesses(const SizedInput& input, const std::filesystem::path& folder) {
  const std::string path = (folder / (Slug(input.name) + ".bin")).string();
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return {};
    std::fwrite(input.bytes.data(), 1, input.bytes.size(), file);
    std::fclose(file);
  }
  const std::string literals = LiteralsName(input.mode.literals);
  const std::string dictionary = std::to_string(input.mode.dictionary_bytes);
  const std::vector<std::string> ours{ZEMRAK_IMPLODE_ONCE_PROGRAM, "ours", literals, dictionary};
  const std::vector<std::string> peer{ZEMRAK_IMPLODE_ONCE_PROGRAM, "peer", literals, dictionary};
  std::vector<std::string> tool{ZEMRAK_DCL_PROGRAM, "implode", "--dict", dictionary};
  if (input.mode.literals == ImplodeLiterals::Ascii) tool.push_back("--ascii");
  // Enough rounds that the median holds still, fewer for the inputs that take long.
  const int rounds = input.bytes.size() >= (std::size_t{4} << 20) ? 5 : 21;
  std::vector<double> first_call;
  std::vector<double> own_process;
  ProcessFigures figures;
  for (int round = 0; round < rounds; ++round) {
    // Taking turns, the first of them moving on by one from round to round.
    ChildRun ours_run;
    ChildRun peer_run;
    ChildRun tool_run;
    if (round % 2 == 0) {
      ours_run = RunChild(ours, path);
      peer_run = RunChild(peer, path);
      if (input.own_process) tool_run = RunChild(tool, path);
    } else {
      if (input.own_process) tool_run = RunChild(tool, path);
      peer_run = RunChild(peer, path);
      ours_run = RunChild(ours, path);
    }
    if (!ours_run.ok || !peer_run.ok || (input.own_process && !tool_run.ok)) return {};
    if (ours_run.call_seconds > 0)
      first_call.push_back(peer_run.call_seconds / ours_run.call_seconds);
    if (input.own_process && tool_run.process_seconds > 0) {
      own_process.push_back(peer_run.process_seconds / tool_run.process_seconds);
    }
    figures.peak_ours = std::max(figures.peak_ours, ours_run.peak_mb);
    figures.peak_peer = std::max(figures.peak_peer, peer_run.peak_mb);
  }
  figures.first_call = Median(first_call);
  figures.own_process = Median(own_process);
  return figures;
}

void PrintSizes() {
  char folder_template[] = "/tmp/zemrak-codec-bench-XXXXXX";
  if (mkdtemp(folder_template) == nullptr) return;
  const std::filesystem::path folder = folder_template;
  std::printf("\n");
  for (const SizedInput& input : SizedInputs()) {
    const ProcessFigures processes = MeasureProcesses(input, folder);
    const double warm = input.warm ? TurnRatio(SizeName(input, "warm"), 1, 0) : 0;
    const double other = TurnRatio(SizeName(input, "after-other-work"), 1, 0);
    char warm_text[32] = "    -";
    if (input.warm) std::snprintf(warm_text, sizeof warm_text, "%5.2fx", warm);
    char varied_text[32] = "    -";
    if (!input.others.empty()) {
      std::snprintf(varied_text, sizeof varied_text, "%5.2fx",
                    TurnRatio(SizeName(input, "varied"), 1, 0));
    }
    char own_text[32] = "    -";
    if (input.own_process)
      std::snprintf(own_text, sizeof own_text, "%5.2fx", processes.own_process);
    std::printf(
        "implode size %-15s %-17s: warm %s, varied %s, after other work %5.2fx, first call "
        "%5.2fx, own process %s, peak ours/peer %6.1f / %6.1f MB\n",
        input.name.c_str(), Describe(input.mode).c_str(), warm_text, varied_text, other,
        processes.first_call,
        own_text, processes.peak_ours, processes.peak_peer);
  }
  std::filesystem::remove_all(folder);
}

const bool kRegistered = [] {
  RegisterAll();
  RegisterSizes();
  bench::AddSummary("codec", PrintSummary);
  return bench::AddSummary("codec_sizes", PrintSizes);
}();

}  // namespace
}  // namespace zemrak
