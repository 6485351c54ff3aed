#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "codec/implode.h"
#include "format/article_format.h"
#include "format/byte_reader.h"
#include "format/list_resource.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_check.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/issue_extract.h"
#include "issue_build/issue_file.h"
#include "issue_build/issue_fixture.h"
#include "oracle/storm_oracle.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::RunProcess;
using test_support::ToolPath;

const std::string kMake = ToolPath("zemrak-make");
const std::string kDump = ToolPath("zemrak-dump");

// One build of the fixture issue for the whole suite.
class ZemrakDumpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test_support::TempDir dir;
    test_support::WriteFixtureSources(dir.Path() / "src");
    data_ = new std::vector<std::uint8_t>(CompileIssue(dir.Path() / "src").DataFile);
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  static const std::vector<std::uint8_t>& Data() { return *data_; }

  void WriteData(const std::vector<std::uint8_t>& bytes, const std::string& name = "zemrak6.dat") {
    dir_.Write(name, bytes);
  }

  test_support::TempDir dir_;
  static std::vector<std::uint8_t>* data_;
};
std::vector<std::uint8_t>* ZemrakDumpTest::data_ = nullptr;

TEST_F(ZemrakDumpTest, ShowsSummaryTreeArticleAndList) {
  WriteData(Data());
  const auto summary = RunProcess(kDump, {"zemrak6.dat"}, dir_.Path());
  ASSERT_EQ(summary.exit_code, 0) << summary.err;
  EXPECT_NE(summary.out.find("articles 3, sections 2, lists 2"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("exit at "), std::string::npos);
  EXPECT_NE(summary.out.find("16 frames"), std::string::npos);
  const auto tree = RunProcess(kDump, {"zemrak6.dat", "--tree"}, dir_.Path());
  EXPECT_NE(
      tree.out.find("  section 2: Главное\n    = Слово редактора\n    article 1: От редакции\n"),
      std::string::npos)
      << tree.out;
  EXPECT_NE(tree.out.find("(already open above)"), std::string::npos);
  const auto article = RunProcess(kDump, {"zemrak6.dat", "--article", "1"}, dir_.Path());
  EXPECT_EQ(article.exit_code, 0);
  EXPECT_NE(article.out.find("Ссылка на [длинную статью](article-003) и еще одна"),
            std::string::npos)
      << article.out;
  EXPECT_NE(article.out.find("Картинка-ссылка: ![pictures/article-001-4.png](article-003)"),
            std::string::npos);
  const auto list = RunProcess(kDump, {"zemrak6.dat", "--list", "2"}, dir_.Path());
  EXPECT_EQ(list.out, "Размеры ресурсов\nСтатьи\t1200\tбайт\nКартинки\t32000\tбайт\nПусто\t0\t\n");
  EXPECT_EQ(RunProcess(kDump, {"zemrak6.dat", "--article", "4"}, dir_.Path()).exit_code, 1);
  const auto check = RunProcess(kDump, {"zemrak6.dat", "--check"}, dir_.Path());
  EXPECT_EQ(check.exit_code, 0) << check.out;
}

// make -> dump --extract -> make gives the same file, byte for byte.
TEST_F(ZemrakDumpTest, ExtractedSourcesBuildTheSameFile) {
  WriteData(Data(), "original.dat");
  dir_.Write("zemrak6.s3m", test_support::TinyS3m());
  fs::rename(dir_.Path() / "original.dat", dir_.Path() / "zemrak6.dat");
  const auto extract = RunProcess(kDump, {"zemrak6.dat", "--extract", "sources"}, dir_.Path());
  ASSERT_EQ(extract.exit_code, 0) << extract.err;
  EXPECT_EQ(extract.err, "");
  const auto make = RunProcess(kMake, {"sources", "-o", "rebuilt"}, dir_.Path());
  ASSERT_EQ(make.exit_code, 0) << make.err;
  EXPECT_TRUE(ReadFileBytes(dir_.Path() / "rebuilt/zemrak6.dat") == Data());
  EXPECT_EQ(ReadFileBytes(dir_.Path() / "rebuilt/zemrak6.s3m"), test_support::TinyS3m());
}

// An article whose items the markup cannot place (off the column grid, between lines), whose line
// count differs from its lines and whose last line has no line end comes back the same.
TEST_F(ZemrakDumpTest, ExtractKeepsArticlesTheMarkupCannotSay) {
  StoredArticle odd;
  odd.Header.Title = "  Odd [title]";
  odd.Header.LineCount = 5;
  const std::string text = "first @X1E\\line\r\nsecond [x] !\r\nthird";
  odd.Text.assign(text.begin(), text.end());
  ArticleItem link;
  link.Kind = ItemLink;
  link.Area = Rect{13, 20, 60, 40};
  link.LinkText = " link ";
  link.Target = 1;
  ArticleItem picture;
  picture.Kind = ItemPicture;
  picture.Area = Rect{3, 5, 13, 11};
  ArticleItem picture_link = picture;
  picture_link.Kind = ItemPictureLink;
  picture_link.Area = Rect{0, 0, 10, 6};
  picture_link.Target = 2;
  odd.Items = {link, picture, picture_link};
  odd.Pictures = {std::nullopt, test_support::PatternPicture(10, 6, 1),
                  test_support::PatternPicture(10, 6, 2)};
  const std::vector<std::uint8_t> stored = odd.Serialize();

  std::vector<std::uint8_t> data = Data();
  const auto issue = IssueFile::Open(Data());
  const std::size_t entry = static_cast<std::size_t>(issue->Header().ArticleTableStart()) + 4 * 2;
  PutI32(data, entry, static_cast<std::int32_t>(data.size()));
  const auto compressed = Implode(stored, ImplodeLiterals::Binary, 4096);
  data.insert(data.end(), compressed.begin(), compressed.end());
  WriteData(data);

  const auto extract = RunProcess(kDump, {"zemrak6.dat", "--extract", "sources"}, dir_.Path());
  ASSERT_EQ(extract.exit_code, 0) << extract.err;
  EXPECT_EQ(extract.err, "");
  const auto make = RunProcess(kMake, {"sources", "-o", "rebuilt"}, dir_.Path());
  ASSERT_EQ(make.exit_code, 0) << make.err;
  const auto rebuilt_data = ReadFileBytes(dir_.Path() / "rebuilt/zemrak6.dat");
  const auto rebuilt = IssueFile::Open(rebuilt_data);
  ASSERT_TRUE(rebuilt);
  EXPECT_TRUE(rebuilt->ResourceAt(rebuilt->ArticleOffset(3)).Bytes == stored);
  for (unsigned n = 1; n <= 2; ++n) {
    EXPECT_TRUE(rebuilt->ResourceAt(rebuilt->ArticleOffset(n)).Bytes ==
                issue->ResourceAt(issue->ArticleOffset(n)).Bytes);
  }
}

// The storm library's explode, written by others, decodes every stream the compiler wrote to the
// same bytes as ours, and those bytes parse as the structures the sources describe.
TEST_F(ZemrakDumpTest, EveryCompressedResourceDecodesWithTheOracle) {
  const auto issue = IssueFile::Open(Data());
  ASSERT_TRUE(issue);
  const DataFileHeader& h = issue->Header();
  std::vector<std::int32_t> offsets = {h.TitlePicture, h.BackgroundPicture, h.ListBackground,
                                       h.InfoPicture, h.ArticleBackdrop};
  for (int k = 0; k < 4; ++k) offsets.push_back(h.CoverPicture(k));
  for (unsigned n = 1; n <= h.ListCount; ++n) offsets.push_back(issue->ListOffset(n));
  for (unsigned n = 1; n <= h.ArticleCount; ++n) offsets.push_back(issue->ArticleOffset(n));
  std::vector<std::int32_t> starts = offsets;
  starts.push_back(std::min(h.ExitAnimation, h.InfoAnimation));
  std::sort(starts.begin(), starts.end());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    SCOPED_TRACE(i);
    const auto next = *std::upper_bound(starts.begin(), starts.end(), offsets[i]);
    const auto stream = std::span(Data()).subspan(static_cast<std::size_t>(offsets[i]),
                                                  static_cast<std::size_t>(next - offsets[i]));
    const auto oracle = oracle::OracleExplode(stream);
    EXPECT_EQ(oracle.error, 0u);
    const DecodedResource ours = issue->ResourceAt(offsets[i]);
    EXPECT_TRUE(ours.Ok());
    EXPECT_TRUE(oracle.bytes == ours.Bytes);
  }
  const ListResource list = ListResource::Parse(issue->ResourceAt(issue->ListOffset(2)).Bytes);
  EXPECT_EQ(list.Entries.size(), 3u);
  EXPECT_EQ(list.Entries[1].Value, 32000);
  const StoredArticle article =
      StoredArticle::Parse(issue->ResourceAt(issue->ArticleOffset(1)).Bytes);
  ASSERT_EQ(article.Items.size(), 4u);
  EXPECT_EQ(article.Items[0].Kind, ItemLink);
  EXPECT_EQ(article.Items[0].Area, (Rect{80, 16, 80 + 8 * 14 - 1, 31}));
  EXPECT_EQ(article.Items[2].Kind, ItemPicture);
  EXPECT_EQ(article.Items[2].Area, (Rect{0, 32, 64, 72}));
  EXPECT_EQ(article.Items[3].Kind, ItemPictureLink);
  EXPECT_EQ(article.Items[3].Area, (Rect{8 * 17, 80, 8 * 17 + 96, 112}));
  EXPECT_EQ(article.Header.LineCount, 8);
}

// Damaged files: the check reports problems and never reads outside the file; the other modes
// end normally too.
TEST_F(ZemrakDumpTest, CheckReportsDamageAndNeverCrashes) {
  const auto& data = Data();
  const auto issue = IssueFile::Open(data);
  const DataFileHeader& h = issue->Header();
  // The end chunk of the exit animation: everything before it is needed.
  const std::int64_t needed = static_cast<std::int64_t>(data.size()) - 16;
  std::vector<std::size_t> cuts;
  for (std::size_t cut = 0; cut < data.size(); cut += 1 + cut / 2) cuts.push_back(cut);
  for (std::int32_t offset :
       {h.TitlePicture, h.ExitAnimation, h.InfoAnimation, h.CoverBlockOffset}) {
    for (int d : {-1, 0, 1, 5, 17, 129}) cuts.push_back(static_cast<std::size_t>(offset + d));
  }
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const auto problems = CheckIssueFile(std::span(data).first(std::min(cut, data.size())));
    if (static_cast<std::int64_t>(cut) < needed) {
      EXPECT_GT(CountProblems(problems, ProblemLevel::Damage), 0u);
    }
  }

  struct Damage {
    const char* name;
    std::size_t at;
    std::int64_t value;
    int bytes;
  };
  const std::size_t size = data.size();
  const std::size_t article_table = static_cast<std::size_t>(h.ArticleTableStart());
  const auto first_section = static_cast<std::size_t>(issue->SectionOffset(1));
  const Damage damages[] = {
      {"signature", 6, 'x', 1},
      {"article count", 7, 0xFFFF, 2},
      {"section count", 9, 0x7FFF, 2},
      {"list count", 11, 9, 2},
      {"cover block before the file", 13, -5, 4},
      {"cover block past the end", 13, static_cast<std::int64_t>(size) - 3, 4},
      {"information article", 17, 99, 4},
      {"title picture past the end", 61, static_cast<std::int64_t>(size), 4},
      {"background negative", 21, -1, 4},
      {"list background at the header", 25, 0, 4},
      {"exit animation at a picture", 29, h.TitlePicture, 4},
      {"information animation past the end", 33, static_cast<std::int64_t>(size) - 100, 4},
      {"cover entry picture at the tables", 41, 65, 4},
      {"first section at the end", 65, static_cast<std::int64_t>(size) - 50, 4},
      {"article at a picture", article_table, h.BackgroundPicture, 4},
      {"article at the cover block", article_table + 4, h.CoverBlockOffset, 4},
      {"section entry count", first_section + 80, 60000, 2},
      {"cover entry target", static_cast<std::size_t>(h.CoverBlockOffset) + 82 + 82, 77, 2},
      {"cover entry count", static_cast<std::size_t>(h.CoverBlockOffset) + 80, 3, 2},
      {"section entry target", first_section + 82 + 82, 77, 2},
      {"exit animation frame size", static_cast<std::size_t>(h.ExitAnimation) + 128, 5, 4},
      {"exit animation width", static_cast<std::size_t>(h.ExitAnimation) + 8, 1000, 2},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<std::uint8_t> bad = data;
    if (d.bytes == 1) bad[d.at] = static_cast<std::uint8_t>(d.value);
    if (d.bytes == 2) PutU16(bad, d.at, static_cast<std::uint16_t>(d.value));
    if (d.bytes == 4) PutI32(bad, d.at, static_cast<std::int32_t>(d.value));
    EXPECT_GT(CountProblems(CheckIssueFile(bad), ProblemLevel::Damage), 0u);
  }

  // Random damage all over the file, 8 flips on a fresh copy each round: the check ends with a
  // bounded report, and finds the damage in a fair share of the rounds (a flip in a literal of a
  // compressed stream, in a name or in a frame's pixels stays a valid file, and so does a
  // damaged picture stream that still decodes to the picture's size or more: on this fixture,
  // whose pictures are most of the file, about 6 rounds of 16 are noticed, whatever the
  // encoder).
  std::vector<std::uint8_t> flipped;  // the last copy whose damage the check found
  int noticed = 0;
  std::uint32_t seed = 11;
  for (int round = 0; round < 16; ++round) {
    std::vector<std::uint8_t> bad = data;
    for (int flip = 0; flip < 8; ++flip) {
      seed = seed * 1103515245 + 12345;
      bad[(seed >> 4) % bad.size()] ^= static_cast<std::uint8_t>(1 + (seed >> 20) % 255);
    }
    const auto problems = CheckIssueFile(bad);
    EXPECT_LE(problems.size(), 1001u) << "round " << round;  // a thousand, then "more follow"
    for (const IssueProblem& p : problems) EXPECT_FALSE(p.Message.empty());
    if (!problems.empty()) {
      ++noticed;
      flipped = bad;
    }
  }
  EXPECT_GE(noticed, 4);

  // The tool itself on a few damaged files, in every mode.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"empty", {}},
      {"header only", std::vector<std::uint8_t>(data.begin(), data.begin() + 65)},
      {"flipped", flipped},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    WriteData(bytes);
    for (const std::vector<std::string>& mode : {std::vector<std::string>{"--check"},
                                                 {},
                                                 {"--tree"},
                                                 {"--article", "1"},
                                                 {"--list", "1"},
                                                 {"--extract", "out-" + name}}) {
      std::vector<std::string> args = {"zemrak6.dat"};
      args.insert(args.end(), mode.begin(), mode.end());
      const auto result = RunProcess(kDump, args, dir_.Path());
      EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1)
          << (mode.empty() ? "" : mode[0]) << ": " << result.exit_code << result.err;
      if (mode == std::vector<std::string>{"--check"}) {
        EXPECT_EQ(result.exit_code, 1);
      }
    }
  }
}

// Each oddity alone in the fixture issue: what the reader handles by its rules is a warning, and
// the check passes unless told to be strict; damage fails it either way.
TEST_F(ZemrakDumpTest, CheckTellsDamageFromWarnings) {
  const auto issue = IssueFile::Open(Data());
  const DataFileHeader& h = issue->Header();
  const auto cover = static_cast<std::size_t>(h.CoverBlockOffset);
  const auto hardware = static_cast<std::size_t>(issue->SectionOffset(1));
  const auto main_section = static_cast<std::size_t>(issue->SectionOffset(2));
  // Puts a new resource behind the file and points table entry `entry` (a file offset) at it.
  const auto replaced = [](std::vector<std::uint8_t> data, std::size_t entry,
                           const std::vector<std::uint8_t>& resource) {
    PutI32(data, entry, static_cast<std::int32_t>(data.size()));
    const auto compressed = Implode(resource, ImplodeLiterals::Binary, 4096);
    data.insert(data.end(), compressed.begin(), compressed.end());
    return data;
  };
  const auto article_entry = static_cast<std::size_t>(h.ArticleTableStart()) + 4 * 2;  // "long"
  StoredArticle base = StoredArticle::Parse(issue->ResourceAt(issue->ArticleOffset(3)).Bytes);
  const auto with_article = [&](const std::function<void(StoredArticle&)>& change) {
    StoredArticle article = base;
    change(article);
    return replaced(Data(), article_entry, article.Serialize());
  };
  const auto with_line = [&](const std::string& line) {
    return with_article([&](StoredArticle& a) {
      const std::string text = line + "\r\n";
      a.Text.insert(a.Text.begin(), text.begin(), text.end());
      a.Header.LineCount = static_cast<std::uint16_t>(a.Header.LineCount + 1);
    });
  };
  const auto patched = [&](std::size_t at, std::uint8_t value, bool word) {
    std::vector<std::uint8_t> data = Data();
    if (word) {
      PutU16(data, at, value);
    } else {
      data[at] = value;
    }
    return data;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    ProblemLevel level;
    const char* message;
  };
  const Case cases[] = {
      {"section entry of an unknown kind", patched(hardware + 82, 7, false), ProblemLevel::Warning,
       "section 1 entry 1 is of kind 7, which opens nothing"},
      {"cover block of five entries", patched(cover + 80, 5, true), ProblemLevel::Warning,
       "cover block has 5 entries; the cover shows the first four"},
      {"cover block of 60000 entries",
       [&] {
         auto data = Data();
         PutU16(data, cover + 80, 60000);
         return data;
       }(),
       ProblemLevel::Warning,
       "cover block has 60000 entries; the cover shows the first four; the file ends within "
       "entry "},
      {"cover entry of the article kind", patched(cover + 82, 1, false), ProblemLevel::Warning,
       "cover entry 1 is of kind 1; the cover opens its target as a section"},
      {"a list nothing opens", patched(main_section + 82 + 84 * 5, 0, false), ProblemLevel::Warning,
       "list 1 is opened by nothing"},
      {"a line wider than the page", with_line(std::string(81, 'x')), ProblemLevel::Warning,
       "article 3 line 1 is 81 columns wide; the page shows 80"},
      {"colour codes take no columns", with_line("@X1E" + std::string(80, 'x') + "@X07"),
       ProblemLevel::Warning, nullptr},
      {"a colour code without its digits", with_line("@Xzz and @X1"), ProblemLevel::Warning,
       "article 3 line 1 holds @X without two colour digits"},
      {"an item of an unknown kind", with_article([](StoredArticle& a) {
         ArticleItem item;
         item.Kind = 5;
         a.Items.push_back(item);
         a.Pictures.emplace_back();
       }),
       ProblemLevel::Warning, "article 3 item 2 is of kind 5, which shows and opens nothing"},
      {"a picture that starts within a line", with_article([](StoredArticle& a) {
         ArticleItem item;
         item.Kind = ItemPicture;
         item.Area = Rect{8, 21, 18, 27};
         a.Items.push_back(item);
         a.Pictures.push_back(test_support::PatternPicture(10, 6, 1));
       }),
       ProblemLevel::Warning, "article 3 item 2: picture starts 5 rows into a line"},
      {"an LF inside a line", with_line("a\nb"), ProblemLevel::Warning,
       "article 3 line 1 holds the code of LF (0Ah) without a CR before it"},
      {"a line of 256 bytes", with_line(std::string(256, 'x')), ProblemLevel::Damage,
       "article 3 line 1 has 256 bytes; at most 255"},
      {"no lines", with_article([](StoredArticle& a) {
         a.Header.LineCount = 0;
         a.Text.clear();
         a.Items.clear();
         a.Pictures.clear();
       }),
       ProblemLevel::Damage, "article 3 has no lines"},
      {"a chart of zeros",
       [&] {
         ListResource list;
         list.Title = "Z";
         list.Entries = {ChartEntry{"a", 0, ""}, ChartEntry{"b", 0, ""}};
         return replaced(Data(), static_cast<std::size_t>(h.ListTableStart()), list.Serialize());
       }(),
       ProblemLevel::Damage, "list 1: every value is 0"},
      {"a heading's target is ignored", patched(main_section + 82 + 84 * 5, 0, false),
       ProblemLevel::Warning, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto problems = CheckIssueFile(c.file);
    EXPECT_EQ(CountProblems(problems, ProblemLevel::Damage),
              c.level == ProblemLevel::Damage ? 1u : 0u);
    if (c.message == nullptr) {
      for (const auto& p : problems)
        EXPECT_EQ(p.Message.find("article 3"), std::string::npos) << p.Message;
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << problems.front().Message;
    EXPECT_EQ(problems[0].Level, c.level);
    EXPECT_TRUE(problems[0].Message.starts_with(c.message)) << problems[0].Message;

    WriteData(c.file);
    const auto check = RunProcess(kDump, {"zemrak6.dat", "--check"}, dir_.Path());
    const auto strict = RunProcess(kDump, {"--strict", "zemrak6.dat", "--check"}, dir_.Path());
    const std::string level = c.level == ProblemLevel::Damage ? "damage" : "warning";
    EXPECT_EQ(check.exit_code, c.level == ProblemLevel::Damage ? 1 : 0) << check.out;
    EXPECT_EQ(check.out, "offset " + std::to_string(problems[0].Offset) + ": " + level + ": " +
                             problems[0].Message + "\n" +
                             (c.level == ProblemLevel::Damage ? "damage: 1, warnings: 0\n"
                                                              : "damage: 0, warnings: 1\n"));
    EXPECT_EQ(strict.exit_code, 1) << strict.out;
    EXPECT_NE(strict.out.find(": damage: " + problems[0].Message), std::string::npos) << strict.out;
  }
}

// Damaged files met while fuzzing the tools (fuzz/), each in the smallest form that once made a
// tool crash, fail or run away.

// A bare header (no tables) whose offsets are all 0 but the ones given.
std::vector<std::uint8_t> BareHeader(std::uint16_t articles, std::uint16_t sections) {
  DataFileHeader header;
  header.Signature = kDataFileSignature;
  header.ArticleCount = articles;
  header.SectionCount = sections;
  const auto bytes = header.Serialize();
  return {bytes.begin(), bytes.end()};
}

TEST(ExtractDamagedFileTest, AnimationWithoutWidthIsReplacedNotWritten) {
  // The exit animation right after the header: a FLIC header of 0 x 15 and one empty frame. Its
  // frames had no pixels, and the GIF encoder read the first of them through a null pointer.
  std::vector<std::uint8_t> file = BareHeader(0, 0);
  PutI32(file, 29, 65);
  std::vector<std::uint8_t> flic(128 + 16, 0);
  PutI32(flic, 0, 144);
  PutU16(flic, 4, kFlcMagic);
  PutU16(flic, 6, 1);
  PutU16(flic, 8, 0);    // width
  PutU16(flic, 10, 15);  // height
  PutI32(flic, 128, 16);
  PutU16(flic, 132, kFlicFrameType);
  file.insert(file.end(), flic.begin(), flic.end());

  test_support::TempDir dir;
  const auto warnings = ExtractIssue(file, std::nullopt, dir.Path() / "out");
  EXPECT_NE(
      std::find(warnings.begin(), warnings.end(), "exit animation cannot be decoded completely"),
      warnings.end());
  EXPECT_TRUE(fs::exists(dir.Path() / "out" / "animations" / "exit.gif"));
}

TEST(ExtractDamagedFileTest, ArticlePictureWithoutWidthIsLeftOut) {
  // One article (table entry at 65, stream at 69): title "T", text "x" CR LF, one picture item at
  // (0, 0)-(0, 5) whose stored picture is 0 x 5. Writing it as a PNG failed, and with it the whole
  // extract.
  std::vector<std::uint8_t> file = BareHeader(1, 0);
  const std::vector<std::uint8_t> table_and_stream = {
      0x45, 0x00, 0x00, 0x00, 0x00, 0x06, 0x02, 0x50, 0x01, 0x08, 0x16, 0x03, 0x06, 0xfa,
      0x42, 0xc0, 0x5e, 0x1e, 0x52, 0xb0, 0x1b, 0x48, 0x1c, 0x70, 0xf3, 0x8c, 0xc1, 0xd3,
      0x40, 0x61, 0xf2, 0x15, 0xe0, 0x3f, 0x10, 0x28, 0x1f, 0x08, 0xf8, 0x07};
  file.insert(file.end(), table_and_stream.begin(), table_and_stream.end());
  const auto issue = IssueFile::Open(file);
  ASSERT_TRUE(issue);
  const DecodedResource article = issue->ResourceAt(issue->ArticleOffset(1));
  ASSERT_TRUE(article.Ok());
  ASSERT_EQ(StoredArticle::Parse(article.Bytes).Pictures.at(0)->Width, 0);

  test_support::TempDir dir;
  const auto warnings = ExtractIssue(file, std::nullopt, dir.Path() / "out");
  EXPECT_NE(
      std::find(warnings.begin(), warnings.end(), "article 1: item 1: its picture has no pixels"),
      warnings.end());
  EXPECT_TRUE(fs::exists(dir.Path() / "out" / "articles" / "article-001.txt"));
  EXPECT_FALSE(fs::exists(dir.Path() / "out" / "pictures" / "article-001-1.png"));
}

TEST(CheckDamagedFileTest, ProblemsStayBoundedWhenTableEntriesShareABlock) {
  // 3000 section entries that all name one block of 3000 bad entries, the cover block too: the
  // check listed every entry of the block once per table entry, 9 million problems for a 264 KB
  // file.
  constexpr std::uint16_t kSections = 3000, kEntries = 3000;
  const auto shared_block = [](std::uint8_t kind) {
    std::vector<std::uint8_t> file = BareHeader(0, kSections);
    const std::int32_t block_at = 65 + 4 * kSections;
    PutI32(file, 13, block_at);  // the cover block too
    for (int n = 0; n < kSections; ++n) ByteWriter(file).I32(block_at);
    file.resize(file.size() + 80, 0);
    ByteWriter(file).U16(kEntries);
    for (int k = 0; k < kEntries; ++k) {
      ByteWriter(file).U8(kind);
      file.resize(file.size() + 83, 0);
    }
    return file;
  };
  // Entries that open article 0 of none: damage, and the check stops after 1000.
  const auto damaged = CheckIssueFile(shared_block(1));
  ASSERT_EQ(CountProblems(damaged, ProblemLevel::Damage), 1001u);
  EXPECT_EQ(damaged.back().Message, "more problems follow; the check stops here");
  // Entries of kind 255: warnings, of which 1000 are listed and the rest counted. (The pictures
  // and animations at offset 0, the cover's entries that open section 0: damage, but not enough
  // to stop the check.)
  const auto odd = CheckIssueFile(shared_block(255));
  EXPECT_LT(CountProblems(odd, ProblemLevel::Damage), 30u);
  ASSERT_EQ(CountProblems(odd, ProblemLevel::Warning), 1001u);
  EXPECT_EQ(odd.back().Message, "2006 more warnings are not listed");

  // Two entries that name one block with one entry of an unknown kind: it is reported once.
  std::vector<std::uint8_t> small = BareHeader(0, 2);
  const std::int32_t small_block_at = 65 + 8;
  PutI32(small, 13, small_block_at);
  ByteWriter(small).I32(small_block_at);
  ByteWriter(small).I32(small_block_at);
  small.resize(small.size() + 80, 0);
  ByteWriter(small).U16(1);
  ByteWriter(small).U8(9);
  small.resize(small.size() + 83, 0);
  const auto few = CheckIssueFile(small);
  EXPECT_EQ(std::count_if(few.begin(), few.end(),
                          [](const IssueProblem& p) {
                            return p.Message.find("which opens nothing") != std::string::npos;
                          }),
            1);
}

TEST(TreeDamagedFileTest, SectionsNamedManyTimesOrNestedDeepAreShownOnce) {
  // Section k (from 1) holds entries that open section k + 1, the last section none; the cover
  // block is section 1's. With two such entries a section the tree showed 2^(n-1) lines: 4 million
  // for a 5 KB file of 22 sections, and 40 sections never ended.
  const auto chain = [](std::uint16_t sections, int entries_each) {
    std::vector<std::uint8_t> file = BareHeader(0, sections);
    const std::int32_t first_block = 65 + 4 * sections;
    const std::int32_t block_bytes = 82 + 84 * entries_each;
    PutI32(file, 13, first_block);
    for (int k = 0; k < sections; ++k) ByteWriter(file).I32(first_block + k * block_bytes);
    for (int k = 1; k <= sections; ++k) {
      SectionBlock block;
      for (int e = 0; e < entries_each; ++e) {
        block.Items.push_back({static_cast<std::uint8_t>(SectionItemKind::Section), "x",
                               static_cast<std::uint16_t>(k < sections ? k + 1 : 0)});
      }
      block.AppendTo(file);
    }
    return file;
  };
  struct Case {
    const char* name;
    std::uint16_t sections;
    int entries_each;
    const char* marker;
  };
  for (const Case& c : {Case{"each section named twice", 40, 2, "(shown above)"},
                        Case{"a chain of 200 sections", 200, 1, "(nested too deep)"}}) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    dir.Write("zemrak6.dat", chain(c.sections, c.entries_each));
    const auto tree = RunProcess(kDump, {"zemrak6.dat", "--tree"}, dir.Path());
    EXPECT_EQ(tree.exit_code, 0) << tree.err;
    EXPECT_NE(tree.out.find(c.marker), std::string::npos);
    EXPECT_LT(std::count(tree.out.begin(), tree.out.end(), '\n'), 2 * c.sections + 2);
  }
}

TEST(SummaryDamagedFileTest, EntriesThatShareAStreamAreDescribedFromOneDecode) {
  // 3000 article entries that all name one stream of 256 KB decompressed, decoded once for all.
  constexpr std::uint16_t kArticles = 3000;
  std::vector<std::uint8_t> article(ArticleHeader::kBytes, 0);
  article[0] = 1;
  article[1] = 'T';
  article.resize(256 * 1024, 0);
  const auto stream = Implode(article, ImplodeLiterals::Binary, 4096);
  std::vector<std::uint8_t> file = BareHeader(kArticles, 0);
  for (int n = 0; n < kArticles; ++n) ByteWriter(file).I32(65 + 4 * kArticles);
  file.insert(file.end(), stream.begin(), stream.end());

  test_support::TempDir dir;
  dir.Write("zemrak6.dat", file);
  const auto summary = RunProcess(kDump, {"zemrak6.dat"}, dir.Path());
  EXPECT_EQ(summary.exit_code, 0) << summary.err;
  const std::string described = ": \"T\", 0 lines, 0 items, 262144 bytes decompressed\n";
  std::size_t count = 0;
  for (std::size_t at = summary.out.find(described); at != std::string::npos;
       at = summary.out.find(described, at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, kArticles);
}

}  // namespace
}  // namespace zemrak
