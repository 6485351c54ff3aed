// zemrak-dump --html on the bundled issue and the test fixture: the site's pages, pictures and
// links inside its folder, the refusal of a folder in use, a damaged file shown as far as it reads;
// and, where Chromium is installed, every page loaded in the headless browser without a console
// message, every link followed to a page that exists, the search finding every article, and every
// article page and the information page the same as the reader's screen, pixel for pixel: the
// pictures, the text in its cells, the title bar and the links.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "articles/article_view.h"
#include "articles/chart_view.h"
#include "articles/info_view.h"
#include "format/file_names.h"
#include "framework/application.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/issue_file.h"
#include "issue_build/issue_fixture.h"
#include "issue_build/issue_text.h"
#include "navigation/section_view.h"
#include "sample/built_sample.h"
#include "storage/picture_buffer.h"
#include "support/reader_fixture.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFileBytes;
using test_support::RunProcess;
using test_support::ToolPath;

const std::string kDump = ToolPath("zemrak-dump");

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The headless browser, where it is installed.
std::string Chromium() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / "chromium";
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

test_support::ProcessResult RunChromium(const std::vector<std::string>& arguments,
                                        const fs::path& profile) {
  std::vector<std::string> all = {"--headless",
                                  "--no-sandbox",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--disable-extensions",
                                  "--hide-scrollbars",
                                  "--force-device-scale-factor=1",
                                  "--enable-logging=stderr",
                                  "--v=0",
                                  "--user-data-dir=" + profile.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunProcess(Chromium(), all, profile.parent_path());
}

std::vector<std::string> ConsoleLines(const std::string& log) {
  std::vector<std::string> lines;
  std::stringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.find(":CONSOLE") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

std::string PercentEncoded(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : utf8) {
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A word of the article, for the search: its first of at least four letters.
std::string WordOf(const StoredArticle& article) {
  static const std::regex kColourCode("@X[0-9A-F]{2}");
  for (const std::string& line : article.Lines()) {
    const std::string utf8 = IssueTextToUtf8(std::regex_replace(line, kColourCode, ""));
    std::string word;
    for (std::size_t i = 0; i <= utf8.size(); ++i) {
      const unsigned char c = i < utf8.size() ? utf8[i] : ' ';
      if (std::isalpha(c) || c >= 0x80) {
        word += static_cast<char>(c);
      } else {
        // Cyrillic letters are two bytes each.
        std::size_t letters = 0;
        for (unsigned char b : word) letters += (b & 0xC0) != 0x80;
        if (letters >= 4 && word.find('@') == std::string::npos) return word;
        word.clear();
      }
    }
  }
  return "";
}

struct Site {
  std::string name;
  fs::path dir;
  std::vector<std::uint8_t> data;
  std::set<std::string> pages;  // file names of the .html pages
};

// The two sites are written once for the suite. What goes wrong there fails every test (a
// failure in the suite's own set-up would only have them skipped).
class WebEditionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new test_support::TempDir;
    sites_ = new std::vector<Site>;
    setup_error_ = new std::string(WriteSites());
  }
  static std::string WriteSites() {
    const auto& sample = test_support::TheBuiltSample();
    if (!sample.error.empty()) return sample.error;
    test_support::WriteFixtureSources(root_->Path() / "fixture-sources");
    const auto fixture = CompileIssue(root_->Path() / "fixture-sources");
    using Music = std::optional<std::vector<std::uint8_t>>;
    for (const auto& [name, data, music] :
         {std::tuple{std::string("sample"), sample.data_file, Music(sample.music)},
          std::tuple{std::string("fixture"), fixture.DataFile, fixture.Music}}) {
      const fs::path input = root_->Path() / (name + "-issue");
      fs::create_directories(input);
      std::ofstream(input / kDataFileName, std::ios::binary)
          .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
      if (!music) return "the " + name + " issue has no music";
      std::ofstream(input / kMusicFileName, std::ios::binary)
          .write(reinterpret_cast<const char*>(music->data()), std::streamsize(music->size()));
      Site site{name, root_->Path() / (name + "-site"), data, {}};
      const auto run = RunProcess(
          kDump, {(input / kDataFileName).string(), "--html", site.dir.string()}, root_->Path());
      if (run.exit_code != 0) return "the " + name + " site: " + run.err;
      // A sound file needs no repair.
      if (!run.err.empty()) return "the " + name + " site: " + run.err;
      for (const auto& entry : fs::directory_iterator(site.dir)) {
        if (entry.path().extension() == ".html")
          site.pages.insert(entry.path().filename().string());
      }
      sites_->push_back(std::move(site));
    }
    return "";
  }
  static void TearDownTestSuite() {
    delete setup_error_;
    delete sites_;
    delete root_;
    setup_error_ = nullptr;
    sites_ = nullptr;
    root_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(*setup_error_, ""); }
  static const std::vector<Site>& Sites() { return *sites_; }

  static test_support::TempDir* root_;
  static std::vector<Site>* sites_;
  static std::string* setup_error_;
};
test_support::TempDir* WebEditionTest::root_ = nullptr;
std::vector<Site>* WebEditionTest::sites_ = nullptr;
std::string* WebEditionTest::setup_error_ = nullptr;

// Every address a page or style sheet names: relative, and a file of the site.
void ExpectAddressesInside(const fs::path& dir, const fs::path& file) {
  const std::string text = ReadText(file);
  static const std::regex kAddress(
      R"re((?:href|src|data-open|data-close)="([^"]*)"|url\(([^)]*)\))re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kAddress);
       it != std::sregex_iterator(); ++it) {
    std::string address = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
    SCOPED_TRACE(file.filename().string() + ": " + address);
    if (address.size() >= 2 && (address.front() == '"' || address.front() == '\'')) {
      address = address.substr(1, address.size() - 2);
    }
    EXPECT_EQ(address.find("://"), std::string::npos);
    EXPECT_EQ(address.find(':'), std::string::npos) << "no scheme";
    ASSERT_FALSE(address.empty());
    EXPECT_NE(address.front(), '/');
    const std::string path = address.substr(0, address.find_first_of("#?"));
    EXPECT_EQ(path.find(".."), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(file.parent_path() / path));
  }
  (void)dir;
}

TEST_F(WebEditionTest, WritesAPageForEveryPartWithItsFilesInsideTheFolder) {
  for (const Site& site : Sites()) {
    SCOPED_TRACE(site.name);
    const auto issue = IssueFile::Open(site.data);
    ASSERT_TRUE(issue);
    const DataFileHeader& h = issue->Header();
    std::size_t articles = 0, sections = 0, charts = 0;
    for (const std::string& page : site.pages) {
      articles += page.starts_with("article-");
      sections += page.starts_with("section-");
      charts += page.starts_with("chart-");
      const std::string html = ReadText(site.dir / page);
      EXPECT_NE(html.find("<html lang=\"ru\">"), std::string::npos) << page;
      EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos) << page;
      EXPECT_TRUE(html.find("data-back=\"") != std::string::npos || page == "index.html")
          << page << " has a way back";
      ExpectAddressesInside(site.dir, site.dir / page);
    }
    EXPECT_EQ(articles, h.ArticleCount);
    EXPECT_EQ(sections, h.SectionCount);
    EXPECT_EQ(charts, h.ListCount);
    for (const char* page : {"index.html", "info.html", "search.html"}) {
      EXPECT_TRUE(site.pages.contains(page)) << page;
    }
    ExpectAddressesInside(site.dir, site.dir / "assets" / "edition.css");
    const auto ogg = ReadFileBytes(site.dir / "assets" / "music.ogg");
    ASSERT_GE(ogg.size(), 4u);
    EXPECT_EQ(std::string(ogg.begin(), ogg.begin() + 4), "OggS");
  }
}

TEST_F(WebEditionTest, RefusesAFolderThatIsNotEmpty) {
  test_support::TempDir dir;
  const Site& site = Sites().front();
  dir.Write(kDataFileName, site.data);
  fs::create_directories(dir.Path() / "web");
  dir.Write("web/kept.txt", std::string_view("mine"));
  const auto run = RunProcess(kDump, {kDataFileName, "--html", "web"}, dir.Path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "zemrak-dump: web is not empty (--force replaces what it holds)\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.Path())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"web", kDataFileName}));
  EXPECT_EQ(ReadText(dir.Path() / "web" / "kept.txt"), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "web"), {}), 1);
  // --force replaces what it holds; an empty folder is used as it is.
  EXPECT_EQ(RunProcess(kDump, {kDataFileName, "--html", "web", "--force"}, dir.Path()).exit_code,
            0);
  EXPECT_FALSE(fs::exists(dir.Path() / "web" / "kept.txt"));
  EXPECT_TRUE(fs::is_regular_file(dir.Path() / "web" / "index.html"));
  fs::remove_all(dir.Path() / "web");
  fs::create_directories(dir.Path() / "web");
  EXPECT_EQ(RunProcess(kDump, {kDataFileName, "--html", "web"}, dir.Path()).exit_code, 0);
  EXPECT_TRUE(fs::is_regular_file(dir.Path() / "web" / "index.html"));
}

TEST_F(WebEditionTest, ShowsADamagedFileAsFarAsItReadsAndNamesEachRepair) {
  const Site& site = Sites().front();
  // Cut inside the articles: the later parts of the file are gone.
  for (const std::size_t keep : {site.data.size() * 3 / 5, site.data.size() / 3}) {
    SCOPED_TRACE(keep);
    test_support::TempDir dir;
    dir.Write(kDataFileName, std::span(site.data).first(keep));
    const auto run = RunProcess(kDump, {kDataFileName, "--html", "web"}, dir.Path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("zemrak-dump: repair: "), std::string::npos);
    std::stringstream notes(run.err);
    for (std::string line; std::getline(notes, line);) {
      EXPECT_TRUE(line.starts_with("zemrak-dump: repair: ")) << line;
      // Each names the part and what became of it.
      EXPECT_TRUE(line.find("left out") != std::string::npos ||
                  line.find("as far as it reads") != std::string::npos ||
                  line.find("stands in") != std::string::npos ||
                  line.find("is empty") != std::string::npos ||
                  line.find("opens nothing") != std::string::npos ||
                  line.find("without its link") != std::string::npos ||
                  line.find("shown as it reads") != std::string::npos ||
                  line.find("completely") != std::string::npos)
          << line;
    }
    for (const auto& e : fs::directory_iterator(dir.Path() / "web")) {
      if (e.path().extension() == ".html") ExpectAddressesInside(dir.Path() / "web", e.path());
    }
  }
}

TEST_F(WebEditionTest, ShowsAPartThatTwoTableEntriesNameOnce) {
  const Site& site = Sites().back();
  const auto issue = IssueFile::Open(site.data);
  ASSERT_GE(issue->Header().ArticleCount, 2);
  // Article 2's table entry names article 1's stream.
  std::vector<std::uint8_t> data = site.data;
  const std::size_t table =
      DataFileHeader::kBytes +
      DataFileHeader::kTableEntryBytes * (issue->Header().SectionCount + issue->Header().ListCount);
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(table), 4,
              data.begin() + static_cast<std::ptrdiff_t>(table + 4));
  test_support::TempDir dir;
  dir.Write(kDataFileName, data);
  const auto run = RunProcess(kDump, {kDataFileName, "--html", "web"}, dir.Path());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string first = PartName("article", 1, issue->Header().ArticleCount) + ".html";
  const std::string second = PartName("article", 2, issue->Header().ArticleCount) + ".html";
  const std::string same = ReadText(dir.Path() / "web" / second);
  EXPECT_NE(same.find("<meta http-equiv=\"refresh\" content=\"0; url=" + first + "\">"),
            std::string::npos)
      << same;
  EXPECT_NE(ReadText(dir.Path() / "web" / first).find("class=\"sheet\""), std::string::npos);
  // The search lists the part once.
  const std::string index = ReadText(dir.Path() / "web" / "assets" / "search-index.js");
  EXPECT_NE(index.find("\"p\":\"" + first + "\""), std::string::npos);
  EXPECT_EQ(index.find("\"p\":\"" + second + "\""), std::string::npos);
}

// ---- In the browser ---------------------------------------------------------------------------

// A page of the test's own, beside the site, that loads every page of the site in turn and writes
// what it finds: whether the font is loaded, every link and whether its page exists, every
// picture and whether it was drawn; then, for each article, the search for one of its words;
// then keys on the cover, the first contents list and the `longest` article.
std::string Harness(const Site& site,
                    const std::vector<std::pair<std::string, std::string>>& searches,
                    const std::string& longest) {
  std::string pages = "[";
  for (const std::string& p : site.pages) pages += (pages.size() > 1 ? ",\"" : "\"") + p + "\"";
  pages += "]";
  std::string asked = "[";
  for (const auto& [word, page] : searches) {
    asked += (asked.size() > 1 ? ",[\"" : "[\"") + PercentEncoded(word) + "\",\"" + page + "\"]";
  }
  asked += "]";
  return R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><pre id="result"></pre>
<script>
var base = ")" +
         ("file://" + site.dir.string() + "/") + R"(";
var pages = )" +
         pages + R"(;
var searches = )" +
         asked + R"(;
var longest = ")" +
         longest + R"(";
var out = [];
function exists(url) {
  var x = new XMLHttpRequest();
  try { x.open("GET", url.split("#")[0].split("?")[0], false); x.send(); return x.responseText.length > 0; }
  catch (e) { return false; }
}
function visit(url, look, then) {
  var f = document.createElement("iframe");
  f.style.width = "640px"; f.style.height = "480px";
  f.onload = function () { setTimeout(function () { look(f.contentDocument); f.remove(); then(); }, 200); };
  f.src = url;
  document.body.appendChild(f);
}
function page(i) {
  if (i >= pages.length) { search(0); return; }
  visit(base + pages[i], function (d) {
    out.push("PAGE " + pages[i] + " " + d.fonts.check('16px "Zemrak 8x16"'));
    Array.prototype.forEach.call(d.querySelectorAll("a[href]"), function (a) {
      out.push("LINK " + pages[i] + " " + a.href + " " + (a.href.indexOf(base) === 0 && exists(a.href)));
    });
    Array.prototype.forEach.call(d.images, function (im) {
      out.push("PICTURE " + pages[i] + " " + im.src + " " + (im.complete && im.naturalWidth > 0));
    });
  }, function () { page(i + 1); });
}
function key(d, k) {
  d.dispatchEvent(new d.defaultView.KeyboardEvent("keydown", { key: k, bubbles: true }));
}
// Keys as the reader takes them: Down and Up on the cover (round from the last entry to the
// first and back) and in a contents list, Down and PgDn in an article.
function keys() {
  visit(base + "index.html", function (d) {
    var on = function () {
      return Array.prototype.indexOf.call(d.querySelectorAll(".highlight"), d.querySelector(".highlight.on"));
    };
    var seen = [on()];
    key(d, "ArrowDown"); seen.push(on());
    key(d, "ArrowUp"); key(d, "ArrowUp"); seen.push(on());
    out.push("KEYS cover " + seen.join(","));
  }, function () {
    visit(base + pages.filter(function (p) { return p.indexOf("section-") === 0; })[0], function (d) {
      var links = Array.prototype.slice.call(d.querySelectorAll(".panel a.e"));
      var seen = [links.indexOf(d.activeElement)];
      key(d, "ArrowDown"); seen.push(links.indexOf(d.activeElement));
      key(d, "ArrowUp"); key(d, "ArrowUp"); seen.push(links.indexOf(d.activeElement));
      out.push("KEYS section " + seen.join(","));
    }, function () {
      visit(base + longest, function (d) {
        var page = d.getElementById("page");
        var seen = [page.scrollTop];
        key(d, "ArrowDown"); seen.push(page.scrollTop);
        key(d, "PageDown"); seen.push(page.scrollTop);
        key(d, "ArrowUp"); seen.push(page.scrollTop);
        out.push("KEYS article " + seen.join(","));
      }, function () {
        document.getElementById("result").textContent = out.join("\n") + "\nDONE";
      });
    });
  });
}
function search(i) {
  if (i >= searches.length) { keys(); return; }
  visit(base + "search.html?q=" + searches[i][0], function (d) {
    var found = Array.prototype.some.call(d.querySelectorAll("#found a"), function (a) {
      return a.getAttribute("href").split("#")[0] === searches[i][1];
    });
    out.push("SEARCH " + searches[i][1] + " " + decodeURIComponent(searches[i][0]) + " " + found);
  }, function () { search(i + 1); });
}
page(0);
</script></body></html>
)";
}

TEST_F(WebEditionTest, EveryPageLoadsInTheBrowserAndEveryLinkLeadsToAPage) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  for (const Site& site : Sites()) {
    SCOPED_TRACE(site.name);
    const auto issue = IssueFile::Open(site.data);
    std::vector<std::pair<std::string, std::string>> searches;
    for (unsigned n = 1; n <= issue->Header().ArticleCount; ++n) {
      const auto r = issue->ResourceAt(issue->ArticleOffset(static_cast<std::uint16_t>(n)));
      const std::string word = WordOf(StoredArticle::Parse(r.Bytes));
      if (word.empty()) continue;
      searches.emplace_back(word, PartName("article", n, issue->Header().ArticleCount) + ".html");
    }
    ASSERT_FALSE(searches.empty());
    // The article of the most lines, which the keys scroll.
    unsigned longest = 1, most_lines = 0;
    for (unsigned n = 1; n <= issue->Header().ArticleCount; ++n) {
      const auto r = issue->ResourceAt(issue->ArticleOffset(static_cast<std::uint16_t>(n)));
      const unsigned lines = StoredArticle::Parse(r.Bytes).Header.LineCount;
      if (lines > most_lines) longest = n, most_lines = lines;
    }
    const fs::path harness = root_->Path() / (site.name + "-harness.html");
    std::ofstream(harness) << Harness(
        site, searches, PartName("article", longest, issue->Header().ArticleCount) + ".html");
    const auto run = RunChromium({"--allow-file-access-from-files", "--virtual-time-budget=60000",
                                  "--dump-dom", "file://" + harness.string()},
                                 root_->Path() / (site.name + "-profile"));
    ASSERT_NE(run.out.find("DONE"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(ConsoleLines(run.err), std::vector<std::string>{});
    const std::size_t from = run.out.find("<pre id=\"result\">");
    std::stringstream lines(run.out.substr(from, run.out.find("DONE") - from));
    std::size_t pages = 0, links = 0, pictures = 0, found = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.ends_with(" false")) ADD_FAILURE() << line;
      pages += line.find("PAGE ") != std::string::npos;
      links += line.starts_with("LINK ");
      pictures += line.starts_with("PICTURE ");
      found += line.starts_with("SEARCH ");
    }
    EXPECT_EQ(pages, site.pages.size());
    EXPECT_GT(links, site.pages.size());
    EXPECT_GT(pictures, 8u);
    EXPECT_EQ(found, searches.size());
    // The cover starts on entry 0, Down goes to 1, Up twice round to 3; the bundled issue's
    // longest article scrolls by a line and by a page of 23 lines.
    EXPECT_NE(run.out.find("KEYS cover 0,1,3\n"), std::string::npos) << run.out;
    if (site.name == "sample") {
      ASSERT_GT(most_lines, 50u);
      // Its first entry is a heading: selected at the start, no link is; Down selects the first
      // entry that opens something, Up finds none before it.
      EXPECT_NE(run.out.find("KEYS section -1,0,0\n"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("KEYS article 0,16,384,368\n"), std::string::npos) << run.out;
    }
  }
}

// Reads a PNG as 8-bit red, green, blue.
std::vector<std::uint8_t> ReadRgb(const fs::path& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

// The browser's picture of a page of the bundled issue's site at 640 x 480, as 8-bit red, green,
// blue.
std::vector<std::uint8_t> BrowserShot(const fs::path& site, const std::string& page,
                                      const fs::path& work, int virtual_ms = 2000) {
  const fs::path shot = work / (page + ".png");
  const auto run =
      RunChromium({"--window-size=640,480", "--virtual-time-budget=" + std::to_string(virtual_ms),
                   "--screenshot=" + shot.string(), "file://" + (site / page).string()},
                  work / "shot-profile");
  if (const char* keep = std::getenv("ZEMRAK_WEB_SHOTS")) {
    fs::copy_file(shot, fs::path(keep) / ("browser-" + page + ".png"),
                  fs::copy_options::overwrite_existing);
  }
  int w = 0, h = 0;
  auto rgb = ReadRgb(shot, w, h);
  EXPECT_EQ(w, 640) << run.err;
  EXPECT_EQ(h, 480);
  if (w != 640 || h != 480) rgb.clear();
  return rgb;
}

// The bundled issue in the reader's own views on the headless machine, without a mouse.
class ReaderSession {
 public:
  ReaderSession() {
    fixture_.Dir().Write(kDataFileName, test_support::TheBuiltSample().data_file);
    fixture_.Machine().SetMousePresent(false);
    application_.Init();
  }
  ~ReaderSession() { application_.Done(); }
  // The screen as it is now (kept as `name`.png where ZEMRAK_WEB_SHOTS names a folder).
  std::vector<std::uint16_t> Screen(const std::string& name) {
    if (const char* keep = std::getenv("ZEMRAK_WEB_SHOTS")) {
      fixture_.Machine().SavePng(fs::path(keep) / ("reader-" + name + ".png"));
    }
    std::vector<std::uint16_t> screen(640 * 480);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) screen[y * 640 + x] = fixture_.Machine().PixelAt(x, y);
    }
    return screen;
  }

 private:
  test_support::ReaderFixture fixture_;
  Application application_;
};

// The reader's screen of the bundled issue's article `number` at its first line, full screen.
std::vector<std::uint16_t> ReaderArticleScreen(std::uint16_t number) {
  ReaderSession session;
  ArticleView view;
  view.Init(kDataFileName, number, Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos,
            ArticlePlace::FullScreen);
  view.Draw();
  const auto screen = session.Screen("article-" + std::to_string(number));
  view.Done();
  return screen;
}

// The pixels where the browser's picture differs from the reader's screen.
std::size_t DifferentPixels(const std::vector<std::uint16_t>& screen,
                            const std::vector<std::uint8_t>& rgb, int width = 640) {
  const auto widen = [](unsigned c) {
    return static_cast<std::uint8_t>((c & 31) << 3 | (c & 31) >> 2);
  };
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < screen.size() && 3 * i + 2 < rgb.size(); ++i) {
    const std::uint16_t p = screen[i];
    const std::uint8_t* q = rgb.data() + 3 * i;
    if (q[0] == widen(p >> 10) && q[1] == widen(p >> 5) && q[2] == widen(p)) continue;
    if (wrong++ == 0) {
      ADD_FAILURE() << "first at (" << i % width << ", " << i / width << ")";
    }
  }
  return wrong;
}

TEST_F(WebEditionTest, EveryArticlePageIsTheReadersScreenAtItsFirstLine) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  const auto& sample = test_support::TheBuiltSample();
  for (const auto& [number, article] : sample.articles) {
    SCOPED_TRACE(number);
    const auto rgb = BrowserShot(Sites().front().dir,
                                 PartName("article", number, sample.header.ArticleCount) + ".html",
                                 root_->Path());
    ASSERT_FALSE(rgb.empty());
    EXPECT_EQ(DifferentPixels(ReaderArticleScreen(number), rgb), 0u) << "pixels of 640 x 480";
  }
}

TEST_F(WebEditionTest, EveryContentsListIsThePanelTheReaderDraws) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  const auto& sample = test_support::TheBuiltSample();
  for (const auto& [number, block] : sample.sections) {
    SCOPED_TRACE(number);
    std::vector<std::uint16_t> screen;
    Rect panel;
    {
      ReaderSession session;
      SectionView view;
      view.Init(Rect{100, 100, 500, 350}, kDataFileName, number);
      view.Draw();
      screen = session.Screen("section-" + std::to_string(number));
      panel = view.Bounds;
      view.Done();
    }
    const auto rgb = BrowserShot(Sites().front().dir,
                                 PartName("section", number, sample.header.SectionCount) + ".html",
                                 root_->Path());
    ASSERT_FALSE(rgb.empty());
    // The panel's strips: its edges, the darkened cover, the titles, the selected entry.
    std::vector<std::uint16_t> reader_panel;
    std::vector<std::uint8_t> browser_rgb;
    for (int y = panel.ay; y < panel.ay + 14 * 16; ++y) {
      for (int x = panel.ax; x < panel.bx; ++x) {
        reader_panel.push_back(screen[y * 640 + x]);
        browser_rgb.insert(browser_rgb.end(), rgb.begin() + 3 * (y * 640 + x),
                           rgb.begin() + 3 * (y * 640 + x) + 3);
      }
    }
    EXPECT_EQ(DifferentPixels(reader_panel, browser_rgb, panel.bx - panel.ax), 0u)
        << "pixels of the panel " << panel.ax << " to " << panel.bx;
  }
}

TEST_F(WebEditionTest, EveryChartIsTheReadersOnceItsBarsHaveGrown) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  const auto& sample = test_support::TheBuiltSample();
  for (const auto& [number, list] : sample.lists) {
    SCOPED_TRACE(number);
    std::vector<std::uint16_t> screen;
    {
      ReaderSession session;
      ChartView view;
      view.Init(Rect{0, 0, 640, 480}, TheSharedPictures().DimBackgroundPos, number);
      view.Draw();
      screen = session.Screen("chart-" + std::to_string(number));
      view.Done();
    }
    // Long enough for every bar to grow (0.6 seconds each); the blinking lines, which the reader
    // draws only from its first tick after the bars, are left out of the comparison.
    auto rgb = BrowserShot(Sites().front().dir,
                           PartName("chart", number, sample.header.ListCount) + ".html",
                           root_->Path(), 20000);
    ASSERT_FALSE(rgb.empty());
    for (int y = 0; y < 480; ++y) {
      for (int x : {78, 544}) {
        const std::uint16_t p = screen[y * 640 + x];
        for (int c = 0; c < 3; ++c) {
          const unsigned channel = (p >> (10 - 5 * c)) & 31;
          rgb[3 * (y * 640 + x) + c] = static_cast<std::uint8_t>(channel << 3 | channel >> 2);
        }
      }
    }
    EXPECT_EQ(DifferentPixels(screen, rgb), 0u) << "pixels of 640 x 480";
  }
}

TEST_F(WebEditionTest, TheCoverIsTheReadersCover) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  // The reader's cover on the headless machine, past the title picture: the first entry
  // highlighted, the door shut, the pointer at the middle of the screen.
  test_support::TempDir shots;
  const auto play =
      RunProcess(ToolPath("zemrak-play"),
                 {"--script", "-", "--shots", shots.Path().string(), "/NoMusic"},
                 test_support::SampleIssueDir(), "at 500 key Space\nat 1500 shot cover.png\n");
  ASSERT_EQ(play.exit_code, 0) << play.err;
  int w = 0, h = 0;
  const auto reader = ReadRgb(shots.Path() / "cover.png", w, h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  const auto browser = BrowserShot(Sites().front().dir, "index.html", root_->Path());
  ASSERT_FALSE(browser.empty());
  // Everything but the turning sign, which neither stops at a frame of its own, and the pointer.
  const auto compared = [](int x, int y) {
    const bool sign = x >= 448 && y >= 345;
    const bool pointer = x >= 311 && x < 311 + 17 && y >= 229 && y < 229 + 22;
    return !sign && !pointer;
  };
  std::size_t wrong = 0, first = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::size_t i = 3 * (std::size_t(y) * 640 + x);
      if (!compared(x, y) || std::equal(&reader[i], &reader[i] + 3, &browser[i])) continue;
      if (wrong++ == 0) first = i / 3;
    }
  }
  EXPECT_EQ(wrong, 0u) << "first at (" << first % 640 << ", " << first / 640 << ")";
}

TEST_F(WebEditionTest, TheInformationPageLooksAsThePanelShowsIt) {
  if (Chromium().empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  std::vector<std::uint16_t> screen;
  {
    ReaderSession session;
    DrawPicture(TheSharedPictures().BackgroundPos);
    InfoView view;
    view.Init();
    view.Draw();
    screen = session.Screen("info");
    view.Done();
  }
  const auto rgb = BrowserShot(Sites().front().dir, "info.html", root_->Path());
  ASSERT_FALSE(rgb.empty());
  // The whole screen: the panel with its slid-in picture, its 26 rows of 30 columns, the first
  // link selected, and the darkened cover beside it.
  EXPECT_EQ(DifferentPixels(screen, rgb), 0u) << "pixels of 640 x 480";
}

}  // namespace
}  // namespace zemrak
