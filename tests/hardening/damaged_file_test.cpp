// Damaged data files through the real reader: the fixture issue built by zemrak-make, one defect
// put in each copy (through the header and table writer where the defect lies there), then run
// with the keys that reach the defect by zemrak-play on the headless machine. Each must end the
// way the reader's rules say (its message and exit code, or a normal exit after the keys), never
// by a signal, a hang or a sanitizer report.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "format/data_file_header.h"
#include "issue_build/issue_fixture.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::RunProcess;

const std::string kTools = std::string(ZEMRAK_TOOLS_DIR);
const std::string kDamaged = "Ошибка: файл данных поврежден";

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture issue, built once for the whole table.
const std::vector<std::uint8_t>& FixtureDataFile() {
  static const std::vector<std::uint8_t> bytes = [] {
    test_support::TempDir dir;
    test_support::WriteFixtureSources(dir.Path() / "src");
    const auto r = RunProcess(kTools + "/zemrak-make",
                              {(dir.Path() / "src").string(), "-o", (dir.Path() / "out").string()},
                              dir.Path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return ReadAll(dir.Path() / "out/zemrak6.dat");
  }();
  return bytes;
}

// The header and tables of a file, to change and write back over its start.
struct Start {
  DataFileHeader header;
  OffsetTables tables;
};

Start ReadStart(const std::vector<std::uint8_t>& file) {
  Start s;
  s.header = DataFileHeader::Parse(std::span<const std::uint8_t, DataFileHeader::kBytes>(
      file.data(), DataFileHeader::kBytes));
  s.tables = *OffsetTables::Parse(s.header, file);
  return s;
}

void WriteStart(std::vector<std::uint8_t>& file, const Start& s) {
  const auto start = s.tables.Serialize(s.header);
  ASSERT_LE(start.size(), file.size());
  std::copy(start.begin(), start.end(), file.begin());
}

using Damage = std::function<void(std::vector<std::uint8_t>&)>;

// Changes the header and tables through the writer.
Damage InStart(std::function<void(Start&, std::int32_t file_size)> change) {
  return [change](std::vector<std::uint8_t>& file) {
    Start s = ReadStart(file);
    change(s, static_cast<std::int32_t>(file.size()));
    WriteStart(file, s);
  };
}

struct DamageCase {
  const char* name;
  Damage damage;
  const char* script;  // the keys that reach the defect
  int exit_code;
  std::string console;  // a line the console shows at the end; empty for none asked
};

// From the title to the cover, the first section's list and its first entry.
constexpr const char* kOpenFirstEntry =
    "at 500 key Space\nat 1500 key Enter\nat 2500 key Enter\nat 4000 key Esc\nat 4500 key Esc\n"
    "at 5000 key Esc\nat 6000 key Esc\n";
constexpr const char* kToCoverAndOut = "at 500 key Space\nat 1500 key Esc\nat 2500 key Esc\n";

const std::vector<DamageCase>& Cases() {
  static const std::vector<DamageCase> cases = {
      {"OneByteFile", [](auto& f) { f.resize(1); }, kOpenFirstEntry, 255, kDamaged},
      {"HeaderCutShort", [](auto& f) { f.resize(40); }, kOpenFirstEntry, 255, kDamaged},
      {"TablesCutShort", [](auto& f) { f.resize(DataFileHeader::kBytes + 6); }, kOpenFirstEntry,
       255, kDamaged},
      {"WrongSignature", [](auto& f) { f[0] = 'X'; }, kOpenFirstEntry, 255, ""},
      {"FileCutInHalf", [](auto& f) { f.resize(f.size() / 2); }, kOpenFirstEntry, 255, ""},
      {"ArticleCountBeyondFile",
       InStart([](Start& s, std::int32_t) { s.tables.Articles.resize(0xFFFF, 0); }),
       kOpenFirstEntry, 255, ""},
      {"ArticleOffsetsBeyondFile", InStart([](Start& s, std::int32_t size) {
         for (auto& a : s.tables.Articles) a = size + 1000;
       }),
       kOpenFirstEntry, 255, ""},
      {"SectionOffsetsBeyondFile", InStart([](Start& s, std::int32_t size) {
         for (auto& a : s.tables.Sections) a = size + 1000;
       }),
       kOpenFirstEntry, 255, ""},
      {"CoverBlockBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.CoverBlockOffset = size + 1000; }),
       kOpenFirstEntry, 255, ""},
      {"BackgroundPictureBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.BackgroundPicture = size + 1000; }),
       kOpenFirstEntry, 255, ""},
      {"TitlePictureBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.TitlePicture = size + 1000; }),
       kOpenFirstEntry, 255, ""},
      {"ExitAnimationBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.ExitAnimation = size + 1000; }),
       kToCoverAndOut, 255, ""},
      {"InfoAnimationBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.InfoAnimation = size + 1000; }),
       kToCoverAndOut, 255, ""},
      {"ArticleStreamsDamaged",
       [](auto& f) {
         const Start s = ReadStart(f);
         for (const auto a : s.tables.Articles) {
           for (std::size_t i = std::size_t(a) + 2; i < std::size_t(a) + 40 && i < f.size(); ++i) {
             f[i] = static_cast<std::uint8_t>(i * 37 + 11);
           }
         }
       },
       kOpenFirstEntry, 255, ""},
  };
  return cases;
}

class DamagedFileTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFileTest, EndsByTheRules) {
  const DamageCase& c = GetParam();
  ASSERT_FALSE(FixtureDataFile().empty());
  std::vector<std::uint8_t> file = FixtureDataFile();
  c.damage(file);
  test_support::TempDir dir;
  dir.Write("zemrak6.dat", std::string(file.begin(), file.end()));
  dir.Write("play.txt", c.script);
  const auto r = RunProcess(kTools + "/zemrak-play",
                            {"--script", (dir.Path() / "play.txt").string(), "/NoMusic"},
                            dir.Path());
  EXPECT_EQ(r.exit_code, c.exit_code) << "out:\n" << r.out << "\nerr:\n" << r.err;
  if (!c.console.empty()) EXPECT_NE(r.out.find(c.console), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedFileTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zemrak
