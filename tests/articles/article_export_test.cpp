// The export file byte for byte: banner, heading, rules and title, stripped colour codes, merged
// link texts; the choice of its name, which never replaces a file; F2 in a view.
#include "articles/article_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "articles/article_fixture.h"
#include "articles/article_view.h"
#include "display/keyboard.h"
#include "runtime/banner.h"
#include "runtime/cp866.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using namespace test_support;

// The bytes are copied unchanged, so CP866 text and CR LF line ends are compared exactly.
std::string FileText(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The two characters after "@X" go whatever they are, as in "@XZZ", and a code cut short by the
// end of the line goes as far as it reaches. An "@" alone or before a lower-case x stays as text.
TEST(StripColourCodes, DropsAtSignXAndTwoMore) {
  struct Case {
    std::string line, stripped;
  };
  const Case kCases[] = {
      {"ab@X1Ecd", "abcd"}, {"@X1E", ""},         {"a@X1", "a"},    {"a@X", "a"},
      {"a@", "a@"},         {"a@x1Eb", "a@x1Eb"}, {"@XZZok", "ok"}, {"@X07@X1Fz", "z"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(StripColourCodes(c.line), c.stripped);
  }
}

// In "Go to [here]." the text covers characters 8 to 11 and the rest resumes at 11, so that e
// shows twice. An empty text covers nothing and repeats nothing; a negative column counts as 0.
TEST(MergeLinkText, PutsTheTextAtItsColumnAndKeepsTheLastCoveredCharacter) {
  struct Case {
    std::string line, text;
    int column;
    std::string merged;
  };
  const Case kCases[] = {
      // 12 characters, 4 link characters at column 2: 2 + 4 + characters 6 to 12, 13 in all.
      {"abcdefghijkl", "LINK", 2, "abLINKfghijkl"},
      {"Go to [here].", "here", 7, "Go to [heree]."},
      {"abc", "LINK", 6, "abc   LINK"},  // a short line is padded with spaces
      {"abcdef", "LINK", 4, "abcdLINK"},
      {"abc", "", 0, "abc"},
      {"abc", "X", -3, "Xabc"},
      {std::string(260, 'a'), "LINK", 250, std::string(250, 'a') + "LINK" + "a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line + " / " + c.text);
    // A merged line is held to 255 bytes: in the last case 250 + 4 leaves room for one of the
    // seven characters that would follow. The listed results already fit, so substr cuts nothing
    // here.
    EXPECT_EQ(MergeLinkText(c.line, c.text, c.column), c.merged.substr(0, 255));
  }
}

TEST(ExportArticle, TheFileHasTheBannerTheHeadingTheTitleAndTheConvertedLines) {
  TempDir dir;
  StoredArticle article;
  article.Header.Title = Cp866("Заголовок");
  article.Header.LineCount = 4;
  const std::string text = "ab@X1Ecd\r\nGo to here now\r\n\r\nlast";
  article.Text.assign(text.begin(), text.end());
  // With character cells of 8 x 16 pixels, x 48 is column 6 and y 16 to 47 covers two rows, so the
  // link text is expected in both. The picture item on row 0 must leave the first line as it is.
  article.Items = {LinkItem({48, 16, 80, 47}, "HERE", 1),  // rows 1 and 2
                   PictureItem({0, 0, 8, 8}, ItemPictureLink, 1)};
  const std::string view_text(article.Text.begin(), article.Text.end());
  const LineTable table = BuildLineTable(view_text);
  EXPECT_EQ(ExportArticle(article.Header, article.Items, view_text, table, 4), "zemr0000.txt");

  std::string expected;
  for (const std::string& line : BannerLines()) expected += line + "\r\n";
  const std::string heading = Cp866("Статья из журнала \"Земрак\"");
  // CP866 has one byte a character, so 27 + 26 + 27 fills 80 columns. The nine-letter title below
  // gets 35 spaces on each side, 79 columns in all.
  ASSERT_EQ(heading.size(), 26u);
  const std::string rule(77, '\xC4');
  expected += "\r\n" + std::string(27, ' ') + heading + std::string(27, ' ') + "\r\n";
  expected += "\r\n" + rule + "\r\n";
  expected += std::string(35, ' ') + article.Header.Title + std::string(35, ' ') + "\r\n";
  expected += rule + "\r\n\r\n";
  expected += "abcd\r\n";
  expected += "Go to HEREe now\r\n";  // column 6; the e it covers last stays
  // The empty third line is padded with six spaces to reach the link's column.
  expected += "      HERE\r\n";
  expected += "last\r\n";
  EXPECT_EQ(FileText(dir.Path() / "zemr0000.txt"), expected);
}

TEST(ExportArticle, NamesCountUpAndNeverReplaceAFile) {
  TempDir dir;
  const StoredArticle article = NumberedArticle("numbers", 2);
  const std::string text(article.Text.begin(), article.Text.end());
  const LineTable table = BuildLineTable(text);
  const auto export_once = [&] { return ExportArticle(article.Header, {}, text, table, 2); };
  EXPECT_EQ(export_once(), "zemr0000.txt");
  EXPECT_EQ(export_once(), "zemr0001.txt");
  // The search starts from 0 each time, so the freed number is used again before 0002.
  fs::remove(dir.Path() / "zemr0000.txt");
  EXPECT_EQ(export_once(), "zemr0000.txt");
  // A file that exists but cannot be read, and a folder of the name, are skipped.
  dir.Write("zemr0002.txt", std::string_view("keep"));
  ::chmod((dir.Path() / "zemr0002.txt").c_str(), 0);
  fs::create_directory(dir.Path() / "zemr0003.txt");
  // 0000 and 0001 exist as well, which makes 0004 the first free name.
  EXPECT_EQ(export_once(), "zemr0004.txt");
  ::chmod((dir.Path() / "zemr0002.txt").c_str(), 0644);
  // Reading needs the permissions restored just above; the contents show that the export did not
  // write into the file.
  EXPECT_EQ(FileText(dir.Path() / "zemr0002.txt"), "keep");
}

TEST(ExportArticle, WhenEveryNumberIsTakenZemrlastIsReplaced) {
  TempDir dir;
  // Each stream is a temporary, closed at the end of its statement, so the 10,000 files do not
  // stay open together.
  for (int n = 0; n < 10000; ++n) std::ofstream(dir.Path() / ExportFileName(n)).put('x');
  dir.Write("zemrlast.txt", std::string_view("old contents that are longer than the new"));
  const StoredArticle article = NumberedArticle("last", 1);
  const std::string text(article.Text.begin(), article.Text.end());
  EXPECT_EQ(ExportArticle(article.Header, {}, text, BuildLineTable(text), 1), "zemrlast.txt");
  const std::string written = FileText(dir.Path() / "zemrlast.txt");
  // Eight bytes are the last line with its CR LF. Finding them at the very end shows that nothing
  // of the old contents remains behind the new text.
  EXPECT_EQ(written.substr(written.size() - 8), "line 0\r\n");
  EXPECT_EQ(FileText(dir.Path() / "zemr9999.txt"), "x");
}

TEST(ExportArticle, F2InTheViewWritesTheSameFileWhereverItIsScrolled) {
  StoredArticle article = NumberedArticle("f2", 60);
  article.Items = {LinkItem({16, 32, 48, 47}, "LNK", 1)};
  ArticleSession session(IssueContents{{article.Serialize()}, {}, 1});
  // The keys are scripted before Execute, which runs until the Esc. The second F2 follows a page
  // down, so equal files show that scrolling does not change the export.
  session.Machine().ScriptKey(100, kKeyF2);
  session.Machine().ScriptKey(200, kKeyPgDn);
  session.Machine().ScriptKey(300, kKeyF2);
  session.Machine().ScriptKey(400, kKeyEsc);
  ArticleView view;
  view.Init(kDataFileName, 1, Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  view.Execute();
  const fs::path dir = session.Fixture().Dir().Path();
  const std::string first = FileText(dir / "zemr0000.txt");
  EXPECT_EQ(first, FileText(dir / "zemr0001.txt"));
  EXPECT_NE(first.find("\r\nliLNK 2\r\n"), std::string::npos);
  EXPECT_NE(first.find("\r\nline 59\r\n"), std::string::npos);
}

// Named an export folder (as the menu's starter names the documents folder), F2 writes there,
// making the folder, and says what it wrote where: in a notice and on standard output.
TEST(ExportArticle, F2WritesIntoTheNamedFolderAndSaysWhere) {
  StoredArticle article = NumberedArticle("named", 3);
  ArticleSession session(IssueContents{{article.Serialize()}, {}, 1});
  // Neither of the two nested folders is made by the test, so the first F2 has to create both.
  const fs::path folder = session.Fixture().Dir().Path() / "Документы" / "Земрак";
  ScopedEnvironment environment;
  environment.Set("ZEMRAK_EXPORT_DIR", folder.string());
  session.Machine().ScriptKey(100, kKeyF2);
  session.Machine().ScriptKey(200, kKeyF2);
  session.Machine().ScriptKey(300, kKeyEsc);
  ArticleView view;
  view.Init(kDataFileName, 1, Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  ::testing::internal::CaptureStdout();
  view.Execute();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string first = (folder / "zemr0000.txt").string();
  const std::string second = (folder / "zemr0001.txt").string();
  EXPECT_NE(FileText(first).find("\r\nline 2\r\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(second));
  // The named folder is used instead of the usual one, not in addition to it.
  EXPECT_FALSE(fs::exists(session.Fixture().Dir().Path() / "zemr0000.txt"));
  // The whole output is compared, so each F2 must print exactly one line and nothing else may be
  // printed while the view runs.
  EXPECT_EQ(out, "zemrak: the article was written to " + first +
                     "\nzemrak: the article was written to " + second + "\n");
  const auto& notices = session.Machine().Notices();
  // ASSERT ends the test on a wrong count, before the indexing below could go past the end.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].text, "статья записана: " + first);
  EXPECT_EQ(notices[1].text, "статья записана: " + second);
}

}  // namespace
}  // namespace zemrak
