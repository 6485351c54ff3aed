/*
 * Builds small data files with DataFileWriter, writes them to a temporary directory and checks
 * what the number lookups answer. The lookups take a number and no path, so each test has to write
 * kDataFileName through a live TempDir before it calls them. A number outside its table or a wrong
 * signature gives a sentinel value, while a missing or cut file ends in a ProgramExit, which
 * RunTimeErrorOf turns into a plain code to compare.
 */
#include "storage/data_file.h"

#include <gtest/gtest.h>

#include "format/section_block.h"
#include "runtime/program_exit.h"
#include "format/data_file_writer.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

using test_support::TempDir;

// Every entry has the same kind and title, so entries differ only in their targets.
std::vector<std::uint8_t> CoverBlock(std::initializer_list<std::uint16_t> targets) {
  SectionBlock block;
  for (std::uint16_t target : targets) block.Items.push_back({2, "entry", target});
  std::vector<std::uint8_t> bytes;
  block.AppendTo(bytes);
  return bytes;
}

std::vector<std::uint8_t> Blob(std::size_t size) { return std::vector<std::uint8_t>(size, 0xAB); }

TEST(DataFileLookups, TurnNumbersIntoOffsets) {
  struct Case {
    std::uint16_t sections, lists, articles;
  };
  // Mixes of empty and filled tables, so that each table's start is tested where the one before
  // it is empty. Every blob starts with its own tag, found again at the offset a lookup answers.
  for (const Case& c : {Case{0, 0, 2}, Case{0, 2, 2}, Case{3, 0, 1}, Case{2, 3, 4}}) {
    SCOPED_TRACE(testing::Message() << c.sections << " " << c.lists << " " << c.articles);
    TempDir dir;
    DataFileWriter writer;
    // The letter tells the tables apart and the number the entries: section 3 starts with 'S', 3.
    // Only these two bytes are compared later.
    const auto tagged = [](std::uint8_t kind, std::uint16_t n) {
      return std::vector<std::uint8_t>{kind, static_cast<std::uint8_t>(n), 0, 0, 0};
    };
    for (std::uint16_t n = 1; n <= c.sections; ++n) writer.AddSection(tagged('S', n));
    for (std::uint16_t n = 1; n <= c.lists; ++n) writer.AddList(tagged('L', n));
    for (std::uint16_t n = 1; n <= c.articles; ++n) writer.AddArticle(tagged('A', n));
    const std::vector<std::uint8_t> file = writer.Build();
    dir.Write(kDataFileName, file);

    const auto tag_at = [&file](std::int32_t offset) {
      return std::vector<std::uint8_t>(file.begin() + offset, file.begin() + offset + 2);
    };
    for (std::uint16_t n = 1; n <= c.sections; ++n) {
      EXPECT_EQ(tag_at(SectionOffset(n)), (std::vector<std::uint8_t>{'S', std::uint8_t(n)}));
    }
    for (std::uint16_t n = 1; n <= c.lists; ++n) {
      EXPECT_EQ(tag_at(ListOffset(n)), (std::vector<std::uint8_t>{'L', std::uint8_t(n)}));
    }
    for (std::uint16_t n = 1; n <= c.articles; ++n) {
      EXPECT_EQ(tag_at(ArticleOffset(n)), (std::vector<std::uint8_t>{'A', std::uint8_t(n)}));
    }
    // Numbers outside a table answer -1.
    EXPECT_EQ(SectionOffset(0), kNoOffset);
    // Table numbers start at 1, so count + 1 is the first one outside. With no sections this asks
    // for section 1, with two articles for article 3.
    EXPECT_EQ(SectionOffset(c.sections + 1), kNoOffset);
    EXPECT_EQ(ListOffset(c.lists + 1), kNoOffset);
    EXPECT_EQ(ArticleOffset(c.articles + 1), kNoOffset);
  }
}

TEST(DataFileLookups, CoverTargetReadsTheItemsLastWord) {
  TempDir dir;
  DataFileWriter writer;
  writer.Header().InfoArticle = 1;
  writer.AddFor(&DataFileHeader::CoverBlockOffset, CoverBlock({7, 8, 9, 0x1234}));
  std::vector<std::uint8_t> file = writer.Build();
  dir.Write(kDataFileName, file);
  // The writer chooses where the block goes, so its offset is read back from the built header.
  const std::int32_t cover = DataFileHeader::Parse(std::span(file).first<65>()).CoverBlockOffset;
  EXPECT_EQ(file[cover + 164], 7);  // entry 0's target word
  EXPECT_EQ(CoverTarget(0), 7);
  // The two bytes differ, so a swapped word would show up as 0x3412.
  EXPECT_EQ(CoverTarget(3), 0x1234);
  // Cover entries count from 0, unlike the table numbers, so 4 is the first past the four written.
  EXPECT_EQ(CoverTarget(4), kNoTarget);
}

TEST(DataFileLookups, WrongSignatureAnswersMinusOne) {
  TempDir dir;
  DataFileWriter writer;
  writer.Header().Signature = {'Z', 'e', 'm', 'r', 'a', 'k', '!'};
  writer.AddSection(Blob(4));
  writer.AddList(Blob(4));
  writer.AddArticle(Blob(4));
  writer.AddFor(&DataFileHeader::CoverBlockOffset, CoverBlock({1, 1, 1, 1}));
  dir.Write(kDataFileName, writer.Build());
  // Number 1 exists in each table, so the refusal comes from the signature. The literals also pin
  // the values of the sentinels.
  EXPECT_EQ(SectionOffset(1), -1);
  EXPECT_EQ(ListOffset(1), -1);
  EXPECT_EQ(ArticleOffset(1), -1);
  EXPECT_EQ(CoverTarget(0), 0xFFFF);
}

// Returns the exit code of the ProgramExit that `action` throws, or 0 if it returns normally.
// Other exceptions pass through to the test.
int RunTimeErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.Where(), ProgramExit::Channel::ErrorReport);
    return exit.ExitCode();
  }
  return 0;
}

TEST(DataFileLookups, ShortOrMissingFileEndsWithARunTimeError) {
  TempDir dir;
  // Nothing has been written yet, so this is the missing file; files that exist but are too short
  // give 100.
  EXPECT_EQ(RunTimeErrorOf(ReadDataFileHeader), 2);
  dir.Write(kDataFileName, "Z");
  EXPECT_EQ(RunTimeErrorOf(ReadDataFileHeader), 100);
  // A table that ends before its entry.
  DataFileWriter writer;
  writer.AddArticle(Blob(0));
  std::vector<std::uint8_t> file = writer.Build();
  // Keeps the header whole plus two bytes, so the failure comes from reading the table.
  file.resize(DataFileHeader::kBytes + 2);
  dir.Write(kDataFileName, file);
  EXPECT_EQ(RunTimeErrorOf([] { ArticleOffset(1); }), 100);
  // A cover block beyond the end of the file, or before its start.
  DataFileWriter cover;
  // Set directly, with no block added, so the header points to a place where the file has no data.
  cover.Header().CoverBlockOffset = 1 << 20;
  dir.Write(kDataFileName, cover.Build());
  EXPECT_EQ(RunTimeErrorOf([] { CoverTarget(0); }), 100);
  cover.Header().CoverBlockOffset = -1000;
  dir.Write(kDataFileName, cover.Build());
  EXPECT_EQ(RunTimeErrorOf([] { CoverTarget(0); }), 100);
}

}  // namespace
}  // namespace zemrak
