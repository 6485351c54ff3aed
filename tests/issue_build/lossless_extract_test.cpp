// zemrak-dump --extract, then zemrak-make, on files the reader reads without damage: the rebuilt
// file holds the same structures, the same decompressed resources and the same animation frames,
// and table entries that shared a resource still share one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codec/implode.h"
#include "format/article_format.h"
#include "format/byte_reader.h"
#include "format/flic_records.h"
#include "format/list_resource.h"
#include "format/section_block.h"
#include "issue_build/flic_animation.h"
#include "issue_build/issue_check.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/issue_extract.h"
#include "issue_build/issue_file.h"
#include "issue_build/issue_fixture.h"
#include "runtime/program_exit.h"
#include "sample/built_sample.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::RunProcess;
using test_support::ToolPath;

// The round trip runs both tools as separate processes, so their exit codes and printed notes are
// tested along with the files. The suite's fixture and the animation canvas case call CompileIssue
// in this process instead.
const std::string kMake = ToolPath("zemrak-make");
const std::string kDump = ToolPath("zemrak-dump");

// What the reader reads of a data file, part by part, with the parts that table entries share
// named by the first entry that names them.
struct Reading {
  std::vector<std::string> parts;  // one line each, compared line by line for readable failures
};

// Writes two lower-case digits for a byte, high half first: 0xE5 gives "e5". Titles and texts go
// through it as well, so control bytes, trailing spaces and non-ASCII characters are compared
// exactly and stay printable in a failure message.
std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The entry count is not printed; a lost or added entry shows as a missing or extra group behind a
// bar. Entries keep their stored order, so a reordered section counts as different.
std::string Describe(const SectionBlock& block) {
  std::string out = "header " + Hex(block.HeaderText);
  for (const SectionItem& item : block.Items) {
    out +=
        " | " + std::to_string(item.Kind) + " " + std::to_string(item.Target) + " " +
        Hex(std::span(reinterpret_cast<const std::uint8_t*>(item.Title.data()), item.Title.size()));
  }
  return out;
}

// The hash stands for the pixels and the palette, so a failure tells that two pictures differ but
// not where. Both readings must be made in one process, because std::hash promises equal results
// for equal input only within a single run.
std::string Describe(const IndexedPictureRecord& p) {
  return std::to_string(p.Width) + "x" + std::to_string(p.Height) + " " +
         std::to_string(std::hash<std::string>{}(std::string(p.Indices.begin(), p.Indices.end()) +
                                                 std::string(p.Palette.begin(), p.Palette.end())));
}

// Relies on Pictures running parallel to Items: slot i belongs to item i. Code that adds an item
// must therefore add a slot too, an empty one if the item has no picture.
std::string Describe(const StoredArticle& a) {
  std::string out = Hex(std::span(reinterpret_cast<const std::uint8_t*>(a.Header.Title.data()),
                                  a.Header.Title.size())) +
                    " reserved " + Hex(a.Header.Reserved) + " lines " +
                    std::to_string(a.Header.LineCount) + " text " + Hex(a.Text);
  for (std::size_t i = 0; i < a.Items.size(); ++i) {
    const ArticleItem& item = a.Items[i];
    out += " | item " + std::to_string(item.Kind) + " " + std::to_string(item.Area.ax) + "," +
           std::to_string(item.Area.ay) + "," + std::to_string(item.Area.bx) + "," +
           std::to_string(item.Area.by) + " " + std::to_string(item.Target) + " " +
           Hex(std::span(reinterpret_cast<const std::uint8_t*>(item.LinkText.data()),
                         item.LinkText.size()));
    // A picture's offset is where the article stores it; any other item's is kept as it is.
    if (item.HasPicture() && a.Pictures[i]) {
      out += " " + Describe(*a.Pictures[i]);
    } else {
      out += " offset " + std::to_string(item.PictureOffset);
    }
  }
  return out;
}

// Label, value and unit are written in the stored order of the entries, so a rebuilt list that
// holds the same entries in another order does not pass.
std::string Describe(const ListResource& list) {
  std::string out =
      Hex(std::span(reinterpret_cast<const std::uint8_t*>(list.Title.data()), list.Title.size()));
  for (const ChartEntry& e : list.Entries) {
    out += " | " +
           Hex(std::span(reinterpret_cast<const std::uint8_t*>(e.Label.data()), e.Label.size())) +
           " " + std::to_string(e.Value) + " " +
           Hex(std::span(reinterpret_cast<const std::uint8_t*>(e.Unit.data()), e.Unit.size()));
  }
  return out;
}

// Follows the offsets of resources instead of printing them, because a rebuilt file may place the
// same resources elsewhere. A file that cannot be opened gives a single part, so the comparison
// reports it as a difference in content rather than failing on a missing header.
Reading Read(const std::vector<std::uint8_t>& data) {
  Reading r;
  const auto opened = IssueFile::Open(data);
  if (!opened) return {{"not a data file"}};
  const IssueFile& issue = *opened;
  const DataFileHeader& h = issue.Header();
  r.parts.push_back("counts " + std::to_string(h.ArticleCount) + " " +
                    std::to_string(h.SectionCount) + " " + std::to_string(h.ListCount) + " info " +
                    std::to_string(h.InfoArticleNumber()));
  // The cover block byte for byte, as far as the file holds it.
  {
    const auto block = issue.From(h.CoverBlockOffset);
    // The count is a little-endian word behind 80 bytes of header text. A block too short to hold
    // those 82 bytes is taken to have no entries.
    const std::size_t count = block.size() >= 82 ? (block[80] | block[81] << 8) : 0;
    // An entry takes 84 bytes, and the minimum keeps the slice inside the file when the count
    // promises more than is there. A count of 9 asks for 82 + 84 * 9 = 838 bytes; with six whole
    // entries and 30 bytes of a seventh, only 616 exist and 616 are compared.
    r.parts.push_back("cover " + Hex(block.first(std::min(block.size(), 82 + 84 * count))));
  }
  // The name goes in front of the description, so a failure tells which header field led to the
  // wrong picture.
  const std::pair<const char*, std::int32_t> pictures[] = {
      {"title", h.TitlePicture},    {"cover", h.BackgroundPicture},  {"list", h.ListBackground},
      {"info", h.InfoPicture},      {"backdrop", h.ArticleBackdrop}, {"cover-1", h.CoverPicture1},
      {"cover-2", h.CoverPicture2}, {"cover-3", h.CoverPicture3},    {"cover-4", h.CoverPicture4}};
  for (const auto& [name, offset] : pictures) {
    r.parts.push_back(std::string(name) + " " +
                      Describe(*IndexedPictureRecord::Parse(issue.ResourceAt(offset).Bytes)));
  }
  // Animations are compared as decoded frames, so the rebuilt file may compress them differently.
  // The end offset is passed along because an animation is read up to a fixed place in the file,
  // not just from its start.
  for (const auto& [name, offset, end] :
       {std::tuple{"exit", h.ExitAnimation, kExitAnimationEndOffset},
        std::tuple{"info", h.InfoAnimation, kInfoAnimationEndOffset}}) {
    const FlicDecodeResult flic = DecodeFlicAnimation(data, offset, end, kAnimationMaxFrames);
    // The header but for its first field, the animation's size, which depends on where the
    // file places it (its end chunk reaches a fixed offset).
    const auto flic_header = issue.From(offset).subspan(4, FlicHeader::kBytes - 4);
    std::string frames = std::string(name) + " header " + Hex(flic_header) + " frames " +
                         std::to_string(flic.Frames.size());
    for (const auto& frame : flic.Frames) frames += " " + Describe(frame);
    r.parts.push_back(frames);
  }
  // Entry n of a table: its part, or the number of the first entry that shares it.
  const auto table = [&](const char* kind, std::uint16_t count,
                         std::int32_t (IssueFile::*offset_of)(std::uint16_t) const,
                         const std::function<std::string(std::int64_t)>& describe) {
    // Maps an offset to the first entry that used it. Entries at offsets 100, 200, 100 give two
    // descriptions and then "as 1", so sharing is compared without comparing the offsets
    // themselves.
    std::map<std::int64_t, unsigned> first;
    // The counter is wider than the 16-bit count; a 16-bit one would wrap to 0 after 65535 and the
    // loop would not end for a full table.
    for (unsigned n = 1; n <= count; ++n) {
      const std::int64_t offset = (issue.*offset_of)(static_cast<std::uint16_t>(n));
      // try_emplace leaves an existing number alone, so later entries keep pointing at the first
      // one. Since describe runs only for a fresh offset, a resource shared by thousands of
      // entries is parsed once.
      const auto [it, fresh] = first.try_emplace(offset, n);
      r.parts.push_back(std::string(kind) + " " + std::to_string(n) + " " +
                        (fresh ? describe(offset) : "as " + std::to_string(it->second)));
    }
  };
  // Sections are read straight from their offset, while lists and articles go through ResourceAt
  // first. Repointed's callers follow the same split when they choose whether to compress.
  table("section", h.SectionCount, &IssueFile::SectionOffset,
        [&](std::int64_t offset) { return Describe(issue.SectionAt(offset)); });
  table("list", h.ListCount, &IssueFile::ListOffset, [&](std::int64_t offset) {
    return Describe(ListResource::Parse(issue.ResourceAt(offset).Bytes));
  });
  table("article", h.ArticleCount, &IssueFile::ArticleOffset, [&](std::int64_t offset) {
    return Describe(StoredArticle::Parse(issue.ResourceAt(offset).Bytes));
  });
  return r;
}

// Extracts `data` (with the music beside it, if any), builds the sources again, and compares.
// Returns the extract's notes.
std::string ExpectRoundTrip(const std::vector<std::uint8_t>& data,
                            const std::vector<std::uint8_t>& music = {}) {
  const auto problems = CheckIssueFile(data);
  std::string damage;
  for (const IssueProblem& p : problems) {
    // Only damage disqualifies a case. Problems of another level, such as warnings, do not stop
    // the file from being read and may be present.
    if (p.Level == ProblemLevel::Damage) damage += "\n" + p.Message;
  }
  EXPECT_EQ(damage, "") << "the case is damaged; it proves nothing";
  test_support::TempDir dir;
  dir.Write("zemrak6.dat", data);
  // The music takes the same base name as the data file and lies beside it. No option names it on
  // the command line, and the rebuilt copy is expected under that name again.
  if (!music.empty()) dir.Write("zemrak6.s3m", music);
  // The names on both command lines are relative to the temporary folder, which is passed as the
  // working folder of the process.
  const auto extract = RunProcess(kDump, {"zemrak6.dat", "--extract", "sources"}, dir.Path());
  EXPECT_EQ(extract.exit_code, 0) << extract.err;
  const auto make = RunProcess(kMake, {"sources", "-o", "rebuilt"}, dir.Path());
  EXPECT_EQ(make.exit_code, 0) << make.err;
  const auto rebuilt = ReadFileBytes(dir.Path() / "rebuilt/zemrak6.dat");
  EXPECT_EQ(CountProblems(CheckIssueFile(rebuilt), ProblemLevel::Damage), 0u);
  const Reading before = Read(data);
  const Reading after = Read(rebuilt);
  EXPECT_EQ(before.parts.size(), after.parts.size());
  // Stops at the shorter reading, so a difference in size, reported just above, still leaves the
  // common parts to be compared without running past the end.
  for (std::size_t i = 0; i < std::min(before.parts.size(), after.parts.size()); ++i) {
    EXPECT_EQ(before.parts[i], after.parts[i]) << "part " << i;
  }
  if (!music.empty()) {
    EXPECT_EQ(ReadFileBytes(dir.Path() / "rebuilt/zemrak6.s3m"), music);
  }
  // The caller decides whether notes are acceptable: the fixture and the sample must give none,
  // while the constructed cases ignore them.
  return extract.err;
}

// Compiles the fixture issue once and shares it between the tests, as the compile is the same for
// each. Data() is handed out as const and SourcesDir() is copied before a test edits it, so that
// no test sees the changes of another.
class LosslessExtractTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sources_ = new test_support::TempDir;
    test_support::WriteFixtureSources(sources_->Path() / "src");
    data_ = new std::vector<std::uint8_t>(CompileIssue(sources_->Path() / "src").DataFile);
  }
  static void TearDownTestSuite() {
    delete data_;
    delete sources_;
  }
  static const std::vector<std::uint8_t>& Data() { return *data_; }
  static const fs::path SourcesDir() { return sources_->Path() / "src"; }

  static test_support::TempDir* sources_;
  static std::vector<std::uint8_t>* data_;
};
test_support::TempDir* LosslessExtractTest::sources_ = nullptr;
std::vector<std::uint8_t>* LosslessExtractTest::data_ = nullptr;

// Appends a resource to the file and points the longint at `entry` to it.
std::vector<std::uint8_t> Repointed(std::vector<std::uint8_t> data, std::size_t entry,
                                    const std::vector<std::uint8_t>& bytes, bool compress) {
  // The size before the insert is the offset at which the resource will start, so the pointer must
  // be written first. In a file of 1000 bytes the entry gets 1000. The resource it named before
  // stays in the file, and other entries that point at it are unaffected.
  PutI32(data, entry, static_cast<std::int32_t>(data.size()));
  const auto stored = compress ? Implode(bytes, ImplodeLiterals::Binary, 4096) : bytes;
  data.insert(data.end(), stored.begin(), stored.end());
  return data;
}

TEST_F(LosslessExtractTest, TheFixtureAndTheSampleComeBack) {
  {
    SCOPED_TRACE("fixture");
    // An empty result means the extract printed no notes at all, which is a stronger demand than
    // an equal rebuilt file.
    EXPECT_EQ(ExpectRoundTrip(Data(), test_support::TinyS3m()), "");
  }
  const auto& sample = test_support::TheBuiltSample();
  ASSERT_EQ(sample.error, "");
  SCOPED_TRACE("sample");
  EXPECT_EQ(ExpectRoundTrip(sample.data_file, sample.music), "");
}

// Files built to hold, each, one thing the markup cannot say directly.
TEST_F(LosslessExtractTest, EveryCaseTheReaderReadsComesBack) {
  const auto issue = IssueFile::Open(Data());
  const DataFileHeader& h = issue->Header();
  const SectionBlock cover = issue->SectionAt(h.CoverBlockOffset);
  // The records below serve as bases for the cases. They are parsed from the compiled fixture, so
  // a case differs from a sound file only in what its change does.
  const SectionBlock hardware = issue->SectionAt(issue->SectionOffset(1));
  const StoredArticle editorial =
      StoredArticle::Parse(issue->ResourceAt(issue->ArticleOffset(1)).Bytes);
  const StoredArticle info = StoredArticle::Parse(issue->ResourceAt(issue->ArticleOffset(2)).Bytes);
  const StoredArticle long_article =
      StoredArticle::Parse(issue->ResourceAt(issue->ArticleOffset(3)).Bytes);
  const std::size_t articles = static_cast<std::size_t>(h.ArticleTableStart());

  // Entry 1 of the section table directly follows the header, so its longint lies at kBytes. The
  // change works on a copy, and the block is appended uncompressed.
  const auto with_section = [&](const std::function<void(SectionBlock&)>& change) {
    SectionBlock block = hardware;
    change(block);
    std::vector<std::uint8_t> bytes;
    block.AppendTo(bytes);
    return Repointed(Data(), DataFileHeader::kBytes, bytes, false);
  };
  const auto with_cover = [&](const std::function<void(SectionBlock&)>& change) {
    SectionBlock block = cover;
    change(block);
    std::vector<std::uint8_t> bytes;
    block.AppendTo(bytes);
    // The longint at byte 13 is the header's offset of the cover block, which is stored
    // uncompressed like a section.
    return Repointed(Data(), 13, bytes, false);
  };
  const auto with_article = [&](std::uint16_t n, const StoredArticle& base,
                                const std::function<void(StoredArticle&)>& change) {
    StoredArticle article = base;
    change(article);
    // Table entries are four bytes each and numbered from 1, so article 3 is named by the longint
    // 8 bytes into the table. Articles are stored compressed.
    return Repointed(Data(), articles + 4 * (n - 1u), article.Serialize(), true);
  };
  // Puts lines in front of the text and keeps the rest of the article in step: the line count
  // grows, and items move down 16 for a line so that they stay beside the same text. Two lines
  // move an item from 48 to 80. Without this the case would test misplaced items instead of its
  // own subject.
  const auto add_lines = [](StoredArticle& a, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    a.Text.insert(a.Text.begin(), text.begin(), text.end());
    a.Header.LineCount = static_cast<std::uint16_t>(a.Header.LineCount + lines.size());
    for (ArticleItem& item : a.Items) {
      item.Area.ay = static_cast<std::int16_t>(item.Area.ay + 16 * lines.size());
      item.Area.by = static_cast<std::int16_t>(item.Area.by + 16 * lines.size());
    }
  };
  // The cover block with two more entries than the four, its count naming `count`, and `tail`
  // bytes of the next entry: the file ends there.
  const auto with_cut_cover = [&](std::uint16_t count, std::size_t tail) {
    SectionBlock block = cover;
    block.Items.resize(4);
    block.Items.push_back({1, "Статья за обложкой", 1});
    block.Items.push_back({77, "", 4000});
    std::vector<std::uint8_t> bytes;
    block.AppendTo(bytes);
    // Overwrites the count that AppendTo wrote with one larger than the six entries present, which
    // is what makes the block cut short.
    PutU16(bytes, 80, count);
    std::vector<std::uint8_t> next;
    SectionItem{3, "Обрезанная запись", 2}.AppendTo(next);
    // Only the first bytes of the seventh entry are kept. A tail of 30 ends the file within the
    // entry, and a tail of 0 ends it exactly behind the sixth.
    bytes.insert(bytes.end(), next.begin(), next.begin() + static_cast<std::ptrdiff_t>(tail));
    return Repointed(Data(), 13, bytes, false);
  };
  // The fixture built again with `add` after the line `[animations]` of its manifest.
  const auto with_animation_keys = [&](const std::string& add) {
    test_support::TempDir dir;
    // Works on a copy, because the suite's sources are shared with the other tests.
    fs::copy(SourcesDir(), dir.Path() / "src", fs::copy_options::recursive);
    const fs::path manifest = dir.Path() / "src" / kManifestName;
    std::string text(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(manifest)),
                     {});
    // The 13 characters replaced are the section line with its line break. Putting the keys
    // directly behind it keeps them in this section, whatever sections follow.
    text.replace(text.find("[animations]\n"), 13, "[animations]\n" + add);
    test_support::WriteTextFile(manifest, text);
    return CompileIssue(dir.Path() / "src").DataFile;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  };
  // The files are built while this array is initialised, before the first round trip starts, so a
  // fixture that fails to compile shows up outside the trace of a case.
  const Case cases[] = {
      {"section entries of any kind and a heading with a target", with_section([](SectionBlock& b) {
         b.Items.push_back({7, "Странная запись", 12});
         // The spaces around the title are part of it and must survive being written to a text
         // source and read back.
         b.Items.push_back({0, "  Заголовок с целью ", 2});
         b.Items.push_back({255, "", 0});
       })},
      {"header texts that are no length-prefixed texts",
       [&] {
         SectionBlock odd = hardware;
         odd.HeaderText.assign(SectionBlock::kHeaderTextBytes, 0xE5);  // no text fits length E5h
         odd.HeaderText[79] = 0;
         std::vector<std::uint8_t> bytes;
         odd.AppendTo(bytes);
         auto data = Repointed(Data(), DataFileHeader::kBytes, bytes, false);
         SectionBlock odd_cover = cover;
         // A length of 2 and the text "ab", with a stray byte at 40. Rebuilding the header from
         // its text alone would lose that byte.
         odd_cover.HeaderText[0] = 2;
         odd_cover.HeaderText[1] = 'a';
         odd_cover.HeaderText[2] = 'b';
         odd_cover.HeaderText[40] = 7;  // something behind the text
         // AppendTo adds to what the vector holds, so the section's bytes must go before the cover
         // is written.
         bytes.clear();
         odd_cover.AppendTo(bytes);
         return Repointed(data, 13, bytes, false);
       }()},
      {"lines wider than the page and the panel",
       [&] {
         auto data = with_article(3, long_article, [&](StoredArticle& a) {
           // The second line stores 89 bytes but shows 81 characters, since the two colour codes
           // take four bytes each and no room on the page. Width has to be counted without them.
           add_lines(a, {std::string(100, 'w'), "@X1E" + std::string(81, 'v') + "@X07"});
         });
         StoredArticle narrow = info;
         add_lines(narrow, {std::string(45, 'n')});
         // Article 2 is changed by hand on top of `data`; with_article starts from the untouched
         // fixture and would drop the change to article 3.
         return Repointed(data, articles + 4, narrow.Serialize(), true);
       }()},
      {"a cover block of seven entries", with_cover([](SectionBlock& b) {
         b.Items.push_back({1, "Статья", 1});
         b.Items.push_back({2, "Раздел", 2});
         b.Items.push_back({3, "Список", 2});
         b.Items.push_back({9, "", 500});
         b.Items[1].Kind = 1;  // the cover opens it as a section all the same
       })},
      {"text that looks like a colour code, with the markup",
       with_article(3, long_article,
                    [&](StoredArticle& a) {
                      // Whole codes stand next to broken ones: cut off by the end of the line,
                      // behind a backslash, or with a real code directly after a stray "@X". The
                      // extract has to keep the two kinds apart in the markup.
                      add_lines(a, {"цена @X1e и @Xzz", "@X", "конец @", "@X1E верно @X0",
                                    "\\@X не код", "@X@X1F"});
                    })},
      {"text that looks like a colour code, with items at exact positions",
       with_article(1, editorial,
                    [&](StoredArticle& a) {
                      add_lines(a, {"@Xq", "@x1E @X-1"});
                      a.Items[0].Area.ax = 3;  // off the column grid
                    })},
      {"line ends of a CR alone and LFs inside lines",
       with_article(3, long_article,
                    [](StoredArticle& a) {
                      const std::string text = "cr alone\rlf\ninside\r\n\n\rtwo\r\r\n";
                      a.Text.insert(a.Text.begin(), text.begin(), text.end());
                      // Lines are counted by their CRs, and this text has five; an LF without one
                      // stays inside its line. The items therefore move down by 5 * 16 = 80.
                      a.Header.LineCount = static_cast<std::uint16_t>(a.Header.LineCount + 5);
                      for (ArticleItem& item : a.Items) {
                        item.Area.ay = static_cast<std::int16_t>(item.Area.ay + 80);
                        item.Area.by = static_cast<std::int16_t>(item.Area.by + 80);
                      }
                    })},
      {"a text that ends in a CR alone",
       with_article(2, info, [](StoredArticle& a) { a.Text.pop_back(); })},
      {"a cover block cut short by the file's end, within an entry", with_cut_cover(9, 30)},
      {"a cover block cut short by the file's end, after a whole entry", with_cut_cover(7, 0)},
      {"animation speeds that hundredths of a second cannot say",
       [&] {
         auto data = Data();
         // The speed is the longint at byte 16 of the animation's header, within the bytes that
         // Read compares. As milliseconds, 71 is 7.1 hundredths of a second and 1234567 is
         // 123456.7, so rounding to hundredths would change both.
         PutI32(data, static_cast<std::size_t>(h.ExitAnimation) + 16, 71);
         PutI32(data, static_cast<std::size_t>(h.InfoAnimation) + 16, 1234567);
         return data;
       }()},
      {"animations on canvases of their frames' size and of odd width",
       with_animation_keys("exit_canvas = \"200x160\"\ninfo_canvas = \"201x161\"\n")},
      {"article bytes the reader never reads", with_article(1, editorial,
                                                            [](StoredArticle& a) {
                                                              a.Header.Reserved = {1, 2, 0, 0xFF};
                                                              // The indices below rely on four items. A failed
                                                              // ASSERT_EQ leaves only this lambda, so the file
                                                              // would still be built, without the changes that
                                                              // follow.
                                                              ASSERT_EQ(a.Items.size(), 4u);
                                                              a.Items[0].PictureOffset =
                                                                  4242;               // a link's
                                                              a.Items[2].Target = 9;  // a picture's
                                                              a.Items[2].LinkText =
                                                                  "caption";  // a picture's text
                                                              a.Items[3].LinkText = "x";
                                                              ArticleItem odd;
                                                              odd.Kind = 200;
                                                              odd.Area = Rect{0, 0, 8, 16};
                                                              odd.PictureOffset = -7;
                                                              a.Items.push_back(odd);
                                                              // An empty slot keeps Pictures as long as Items. The
                                                              // item has no picture, so its offset of -7 is
                                                              // compared as a plain number.
                                                              a.Pictures.emplace_back();
                                                            })},
      {"article items of unknown kinds", with_article(3, long_article,
                                                      [](StoredArticle& a) {
                                                        ArticleItem odd;
                                                        odd.Kind = 5;
                                                        odd.Area = Rect{1, 2, 30, 40};
                                                        odd.Target = 77;
                                                        odd.LinkText = " странный ";
                                                        a.Items.push_back(odd);
                                                        a.Pictures.emplace_back();
                                                      })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRoundTrip(c.file);
  }
}

// Thousands of table entries that share one resource: written once, referred to by name, and
// built again into entries that share one resource, decoded and compressed once.
TEST_F(LosslessExtractTest, SharedResourcesAreWrittenOnceAndStayShared) {
  test_support::TempDir dir;
  fs::copy(SourcesDir(), dir.Path() / "src", fs::copy_options::recursive);
  std::string same = "\n[same.articles]\n";
  // With the fixture's three articles these make the 3003 entries expected below. The two extra
  // sections and the one extra list give 4 and 3 in the same way.
  for (int n = 0; n < 3000; ++n) same += "also-" + std::to_string(n) + " = \"long\"\n";
  same += "\n[same.sections]\nzz-main = \"main\"\nhardware-again = \"hardware\"\n";
  same += "\n[same.lists]\nsizes-again = \"sizes\"\n";
  {
    // Opened for appending, so the manifest's own sections stay. The inner scope closes the file,
    // and thus writes it out, before zemrak-make reads it.
    std::ofstream manifest(dir.Path() / "src" / kManifestName, std::ios::app);
    manifest << same;
  }
  // A section entry that opens one of the shared names.
  test_support::WriteTextFile(dir.Path() / "src/sections/hardware.txt",
                              "article also-17 Статья о режимах VESA\nsection zz-main Назад\n"
                              "list sizes-again Размеры\n");
  const auto make = RunProcess(kMake, {"src", "-o", "built"}, dir.Path());
  ASSERT_EQ(make.exit_code, 0) << make.err;
  const auto data = ReadFileBytes(dir.Path() / "built/zemrak6.dat");
  const auto issue = IssueFile::Open(data);
  ASSERT_TRUE(issue);
  ASSERT_EQ(issue->Header().ArticleCount, 3003);
  ASSERT_EQ(issue->Header().SectionCount, 4);
  ASSERT_EQ(issue->Header().ListCount, 3);
  // The names sort as also-0, also-1, ..., editorial, info, long.
  for (std::uint16_t n = 1; n <= 3000; ++n) {
    // Entry 3003 is "long" itself, the article the 3000 names stand for, so equal offsets prove
    // that the stream was stored once.
    ASSERT_EQ(issue->ArticleOffset(n), issue->ArticleOffset(3003)) << n;
  }
  EXPECT_EQ(CountProblems(CheckIssueFile(data), ProblemLevel::Damage), 0u);

  ExpectRoundTrip(data);
  // Extracts once more because ExpectRoundTrip's folder is gone when it returns, and the number of
  // article files has to be counted.
  test_support::TempDir again;
  again.Write("zemrak6.dat", data);
  ASSERT_EQ(RunProcess(kDump, {"zemrak6.dat", "--extract", "sources"}, again.Path()).exit_code, 0);
  std::size_t article_files = 0;
  for (const auto& entry : fs::directory_iterator(again.Path() / "sources/articles")) {
    article_files += entry.is_regular_file();
  }
  // One file each for editorial, info and the shared article, not 3003.
  EXPECT_EQ(article_files, 3u);

  // The shared stream is decoded once, not once per entry: with its header damaged, the note
  // that says so comes once, for the first entry that names it.
  auto damaged = data;
  // The byte changed is the first of the shared stream, so this one edit damages all 3000 names
  // and "long" with them.
  damaged[static_cast<std::size_t>(issue->ArticleOffset(1))] = 7;  // no such literal coding
  test_support::TempDir out;
  const auto notes = ExtractIssue(damaged, std::nullopt, out.Path());
  std::size_t article_notes = 0;
  for (const std::string& note : notes) {
    // The damage may lead to notes about other parts; just those about articles tell how often the
    // stream was decoded.
    if (!note.starts_with("article ")) continue;
    ++article_notes;
    EXPECT_TRUE(note.starts_with("article 1: ")) << note;
  }
  EXPECT_GE(article_notes, 1u);
  EXPECT_LE(article_notes, 2u);  // the damaged stream, and what it cannot hold
}

}  // namespace
}  // namespace zemrak
