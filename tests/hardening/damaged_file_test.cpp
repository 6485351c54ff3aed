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
#include "format/section_block.h"
#include "issue_build/issue_fixture.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::RunProcess;

const std::string kTools = std::string(ZEMRAK_TOOLS_DIR);
const std::string kDamaged = "Ошибка: файл данных поврежден";
const std::string kReadError = "Runtime error 100: disk read error (zemrak6.dat)";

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
  s.header = DataFileHeader::Parse(
      std::span<const std::uint8_t, DataFileHeader::kBytes>(file.data(), DataFileHeader::kBytes));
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

// Changes the bytes of every section's block, of the cover block's entries.
Damage InEverySection(std::function<void(std::vector<std::uint8_t>&, std::size_t block)> change) {
  return [change](std::vector<std::uint8_t>& file) {
    for (const auto block : ReadStart(file).tables.Sections) {
      change(file, static_cast<std::size_t>(block));
    }
  };
}
Damage InCoverEntries(std::function<void(std::vector<std::uint8_t>&, std::size_t entry)> change) {
  return [change](std::vector<std::uint8_t>& file) {
    const Start s = ReadStart(file);
    for (std::uint16_t k = 0; k < DataFileHeader::kCoverEntries; ++k) {
      change(file, static_cast<std::size_t>(*s.header.CoverItemPosition(k)));
    }
  };
}

void PutU16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
  f.at(at) = static_cast<std::uint8_t>(v);
  f.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

struct DamageCase {
  const char* name;
  Damage damage;
  const char* script;  // the keys that reach the defect
  int exit_code;
  std::string console;  // a line the program writes as it ends; empty for none asked
};

// From the title to the cover, the first section's list and its first entry.
constexpr const char* kOpenFirstEntry =
    "at 500 key Space\nat 1500 key Enter\nat 2500 key Enter\nat 4000 key Esc\nat 4500 key Esc\n"
    "at 5000 key Esc\nat 6000 key Esc\n";
constexpr const char* kToCoverAndOut = "at 500 key Space\nat 1500 key Esc\nat 2500 key Esc\n";

const std::vector<DamageCase>& Cases() {
  static const std::vector<DamageCase> cases = {
      {"OneByteFile", [](auto& f) { f.resize(1); }, kOpenFirstEntry, 100, kReadError},
      {"HeaderCutShort", [](auto& f) { f.resize(40); }, kOpenFirstEntry, 100, kReadError},
      {"TablesCutShort", [](auto& f) { f.resize(DataFileHeader::kBytes + 6); }, kOpenFirstEntry,
       255, kDamaged},
      {"WrongSignature", [](auto& f) { f[0] = 'X'; }, kOpenFirstEntry, 100, kReadError},
      {"FileCutInHalf", [](auto& f) { f.resize(f.size() / 2); }, kOpenFirstEntry, 255, kDamaged},
      {"ArticleCountBeyondFile",
       InStart([](Start& s, std::int32_t) { s.tables.Articles.resize(0xFFFF, 0); }),
       kOpenFirstEntry, 255, kDamaged},
      {"ArticleOffsetsBeyondFile", InStart([](Start& s, std::int32_t size) {
         for (auto& a : s.tables.Articles) a = size + 1000;
       }),
       kOpenFirstEntry, 0, ""},
      {"SectionOffsetsBeyondFile", InStart([](Start& s, std::int32_t size) {
         for (auto& a : s.tables.Sections) a = size + 1000;
       }),
       kOpenFirstEntry, 100, kReadError},
      {"CoverBlockBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.CoverBlockOffset = size + 1000; }),
       kOpenFirstEntry, 100, kReadError},
      {"BackgroundPictureBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.BackgroundPicture = size + 1000; }),
       kOpenFirstEntry, 255, kDamaged},
      {"TitlePictureBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.TitlePicture = size + 1000; }),
       kOpenFirstEntry, 255, kDamaged},
      {"ExitAnimationBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.ExitAnimation = size + 1000; }),
       kToCoverAndOut, 0, ""},
      {"InfoAnimationBeyondFile",
       InStart([](Start& s, std::int32_t size) { s.header.InfoAnimation = size + 1000; }),
       kToCoverAndOut, 0, ""},
      {"ArticleStreamsDamaged",
       [](auto& f) {
         const Start s = ReadStart(f);
         for (const auto a : s.tables.Articles) {
           for (std::size_t i = std::size_t(a) + 2; i < std::size_t(a) + 40 && i < f.size(); ++i) {
             f[i] = static_cast<std::uint8_t>(i * 37 + 11);
           }
         }
       },
       kOpenFirstEntry, 0, ""},
      {"SectionEntryCountBeyondArray", InEverySection([](auto& f, std::size_t block) {
         PutU16(f, block + SectionBlock::Layout::ItemCount.Offset, kMaxSectionEntries + 1);
       }),
       kOpenFirstEntry, 255, kDamaged},
      {"SectionEntryCountAllBits", InEverySection([](auto& f, std::size_t block) {
         PutU16(f, block + SectionBlock::Layout::ItemCount.Offset, 0xFFFF);
       }),
       kOpenFirstEntry, 255, kDamaged},
      {"SectionTitleLengthBeyondField", InEverySection([](auto& f, std::size_t block) {
         f.at(block + SectionBlock::ItemOffset(0) + SectionItem::Layout::Title.Offset) = 0xFF;
       }),
       kOpenFirstEntry, 0, ""},
      {"CoverTitleLengthsBeyondField", InCoverEntries([](auto& f, std::size_t entry) {
         f.at(entry + SectionItem::Layout::Title.Offset) = 0xFF;
       }),
       kToCoverAndOut, 0, ""},
      {"CoverTargetsBeyondSections", InCoverEntries([](auto& f, std::size_t entry) {
         PutU16(f, entry + SectionItem::Layout::Target.Offset, 0xFFFE);
       }),
       kOpenFirstEntry, 100, kReadError},
  };
  return cases;
}

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedFileTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFileTest, EndsByTheRules) {
  const DamageCase& c = GetParam();
  ASSERT_FALSE(FixtureDataFile().empty());
  std::vector<std::uint8_t> file = FixtureDataFile();
  c.damage(file);
  test_support::TempDir dir;
  dir.Write("zemrak6.dat", std::string(file.begin(), file.end()));
  dir.Write("play.txt", c.script);
  const auto r =
      RunProcess(kTools + "/zemrak-play",
                 {"--script", (dir.Path() / "play.txt").string(), "/NoMusic"}, dir.Path());
  EXPECT_EQ(r.exit_code, c.exit_code) << "out:\n" << r.out << "\nerr:\n" << r.err;
  if (!c.console.empty()) {
    EXPECT_NE((r.out + r.err).find(c.console), std::string::npos) << r.out << r.err;
  }
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedFileTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zemrak
