// The program installed from source: everything in its place under a prefix of the test's own and
// nothing else, the desktop entry, the metadata and the manual pages accepted by the desktop's own
// checkers, the installed reader and tools working on the installed issue, and the reader started
// through the menu entry's command showing its title screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/screen_png.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessResult;
using test_support::RunProcess;
using test_support::TempDir;

constexpr char kAppId[] = "ru.zemrak.Zemrak";
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A program of the system, from the usual places; empty when it is not installed.
std::string SystemProgram(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const fs::path path = fs::path(dir) / name;
    if (::access(path.c_str(), X_OK) == 0) return path.string();
  }
  return "";
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file and link under `root`, relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

// What an installation holds, relative to its prefix.
std::set<std::string> ExpectedFiles() {
  std::set<std::string> expected = {
      "bin/zemrak",
      "bin/zemrak-start",
      "bin/zemrak-make",
      "bin/zemrak-dump",
      "bin/zemrak-dcl",
      "bin/zemrak-play",
      "share/zemrak/zemrak6.dat",
      "share/zemrak/zemrak6.s3m",
      std::string("share/applications/") + kAppId + ".desktop",
      std::string("share/metainfo/") + kAppId + ".metainfo.xml",
      "share/man/man6/zemrak.6",
      "share/man/man1/zemrak-start.1",
      "share/man/man1/zemrak-make.1",
      "share/man/man1/zemrak-dump.1",
      "share/man/man1/zemrak-dcl.1",
      "share/man/man1/zemrak-play.1",
      "share/doc/zemrak/README.md",
      "share/doc/zemrak/copyright",
      "share/doc/zemrak/COPYING",
  };
  for (const int size : kIconSizes) {
    const std::string n = std::to_string(size);
    expected.insert("share/icons/hicolor/" + n + "x" + n + "/apps/" + kAppId + ".png");
  }
  return expected;
}

// The installed tree, once for all the tests below: installing takes a moment.
class InstalledProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new TempDir;
    install_ = new ProcessResult(
        RunProcess(ZEMRAK_CMAKE_COMMAND,
                   {"--install", ZEMRAK_TOOLS_DIR, "--prefix", (prefix_->Path() / "root").string()},
                   prefix_->Path()));
  }
  static void TearDownTestSuite() {
    delete install_;
    delete prefix_;
  }
  void SetUp() override { ASSERT_EQ(install_->exit_code, 0) << install_->out << install_->err; }

  static fs::path Prefix() { return prefix_->Path() / "root"; }
  static fs::path Bin(const std::string& name) { return Prefix() / "bin" / name; }
  static fs::path Issue() { return Prefix() / "share" / "zemrak"; }

  static TempDir* prefix_;
  static ProcessResult* install_;
};

TempDir* InstalledProgram::prefix_ = nullptr;
ProcessResult* InstalledProgram::install_ = nullptr;

TEST_F(InstalledProgram, PutsEverythingInItsPlaceUnderThePrefixAndNothingElse) {
  const std::set<std::string> expected = ExpectedFiles();
  EXPECT_EQ(FilesUnder(Prefix()), expected);
  // What the installation wrote, as it said: all of it under the prefix. (Its record in the
  // build folder, install_manifest.txt, is shared by every installation from that folder.)
  std::istringstream said(install_->out);
  int installed = 0;
  for (std::string line; std::getline(said, line);) {
    for (const std::string verb : {"-- Installing: ", "-- Up-to-date: "}) {
      if (line.rfind(verb, 0) != 0) continue;
      ++installed;
      EXPECT_EQ(line.rfind(Prefix().string() + "/", verb.size()), verb.size()) << line;
    }
  }
  EXPECT_EQ(installed, static_cast<int>(expected.size()));

  for (const int size : kIconSizes) {
    const std::string n = std::to_string(size);
    const auto icon = ReadPixelsPng(
        Prefix() / ("share/icons/hicolor/" + n + "x" + n + "/apps/" + kAppId + ".png"));
    ASSERT_TRUE(icon) << size;
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
  }
  // The installed issue is the one the build made.
  EXPECT_EQ(test_support::ReadFileBytes(Issue() / "zemrak6.dat"),
            test_support::ReadFileBytes(fs::path(ZEMRAK_TOOLS_DIR) / "issue" / "zemrak6.dat"));
}

TEST_F(InstalledProgram, ItsDesktopEntryMetadataAndManualPagesPassTheDesktopsCheckers) {
  const std::string validate = SystemProgram("desktop-file-validate");
  const std::string appstream = SystemProgram("appstreamcli");
  const std::string man = SystemProgram("man");
  if (validate.empty() || appstream.empty() || man.empty()) {
    GTEST_SKIP() << "desktop-file-validate, appstreamcli or man is not installed";
  }
  const fs::path entry = Prefix() / "share/applications" / (std::string(kAppId) + ".desktop");
  ProcessResult r = RunProcess(validate, {entry.string()}, Prefix());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out + r.err, "");

  // Pedantic, it finds no error, warning or hint; the one remark it makes is on the capital
  // letter of the program's name in its identifier, which the desktop's names keep.
  const std::string metainfo =
      (Prefix() / "share/metainfo" / (std::string(kAppId) + ".metainfo.xml")).string();
  r = RunProcess(appstream, {"validate", "--pedantic", "--no-net", "--no-color", metainfo},
                 Prefix());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  std::istringstream remarks(r.out);
  for (std::string line; std::getline(remarks, line);) {
    if (line.size() > 2 && line[1] == ':' && line[0] != 'P') ADD_FAILURE() << line;
    if (line.rfind("P: ", 0) == 0) {
      EXPECT_NE(line.find("cid-contains-uppercase-letter"), std::string::npos) << line;
    }
  }
  // The older checker of the software centres, where it is installed, in its relaxed mode: the
  // project has no web site to name as its home page.
  if (const std::string appstream_util = SystemProgram("appstream-util"); !appstream_util.empty()) {
    r = RunProcess(appstream_util, {"validate-relax", "--nonet", metainfo}, Prefix());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  }

  const std::string entry_text = ReadText(entry);
  EXPECT_NE(entry_text.find(std::string("\nIcon=") + kAppId + "\n"), std::string::npos);
  // A search for the Latin name finds it as well as one for the Russian.
  EXPECT_NE(entry_text.find("\nName=Zemrak\n"), std::string::npos);
  EXPECT_NE(entry_text.find("\nName[ru]=Земрак\n"), std::string::npos);

  for (const char* page : {"man6/zemrak.6", "man1/zemrak-start.1", "man1/zemrak-make.1",
                           "man1/zemrak-dump.1", "man1/zemrak-dcl.1", "man1/zemrak-play.1"}) {
    SCOPED_TRACE(page);
    r = RunProcess(man, {"--warnings", "-l", (Prefix() / "share/man" / page).string()}, Prefix(),
                   "", {"LC_ALL=C.UTF-8", "MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_GT(r.out.size(), 500u);
  }
}

TEST_F(InstalledProgram, ItsReaderAndToolsWorkOnTheInstalledIssue) {
  TempDir work;
  ProcessResult r = RunProcess(Bin("zemrak"), {"/?"}, work.Path(), "", {"LC_ALL=C"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("Журнал \"Земрак\". Orvanta Ent.\n", 0), 0u) << r.out;

  const std::string data = (Issue() / "zemrak6.dat").string();
  r = RunProcess(Bin("zemrak-dump"), {data, "--check"}, work.Path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "no problems found\n");

  // Taken apart and built again, the installed issue comes out with the same sections and
  // articles, and the same music.
  r = RunProcess(Bin("zemrak-dump"), {data, "--extract", "sources"}, work.Path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = RunProcess(Bin("zemrak-make"), {"sources", "-o", "built"}, work.Path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const ProcessResult tree = RunProcess(Bin("zemrak-dump"), {data, "--tree"}, work.Path());
  r = RunProcess(Bin("zemrak-dump"), {"built/zemrak6.dat", "--tree"}, work.Path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, tree.out);
  EXPECT_GT(tree.out.size(), 200u);
  r = RunProcess(Bin("zemrak-dump"), {"built/zemrak6.dat", "--check"}, work.Path());
  EXPECT_EQ(r.out, "no problems found\n");
  EXPECT_EQ(test_support::ReadFileBytes(work.Path() / "built" / "zemrak6.s3m"),
            test_support::ReadFileBytes(Issue() / "zemrak6.s3m"));

  // The headless reader runs the installed issue in its (read-only) folder and captures its
  // title picture elsewhere.
  r = RunProcess(Bin("zemrak-play"),
                 {"--script", "-", "--shots", (work.Path() / "shots").string(), "/NoMusic"},
                 Issue(), "at 300 shot title.png\nat 400 close\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Кодинг"), std::string::npos) << r.out;  // the credits
  const auto shot = ReadPixelsPng(work.Path() / "shots" / "title.png");
  const auto title =
      ReadPixelsPng(fs::path(ZEMRAK_TOOLS_DIR) / "sample-sources/pictures/title.png");
  ASSERT_TRUE(shot && title);
  ASSERT_EQ(shot->pixels.size(), title->pixels.size());
  std::size_t differ = 0;  // the program's cursor over the picture
  for (std::size_t i = 0; i < shot->pixels.size(); ++i)
    differ += shot->pixels[i] != title->pixels[i];
  EXPECT_LT(differ, 400u);

  const std::string text = ReadText(Prefix() / "share/doc/zemrak/README.md");
  r = RunProcess(Bin("zemrak-dcl"), {"implode", "--ascii"}, work.Path(), text);
  ASSERT_EQ(r.exit_code, 0);
  r = RunProcess(Bin("zemrak-dcl"), {"explode"}, work.Path(), r.out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out == text);
}

TEST_F(InstalledProgram, ItsStarterRenewsItsLinksAndLeavesTheReadersOwnFilesAlone) {
  TempDir home;
  const fs::path folder = home.Path() / "data" / "zemrak" / "issue6";
  fs::create_directories(folder);
  // A link left by an installation elsewhere, and an issue file of the reader's own.
  fs::create_symlink("/nowhere/zemrak6.s3m", folder / "zemrak6.s3m");
  home.Write("data/zemrak/issue6/zemrak6.dat", "");
  // No display: the failure's line is not shown in a message box as well.
  const std::vector<std::string> environment = {"XDG_DATA_HOME=" + (home.Path() / "data").string(),
                                                "HOME=" + home.Path().string(), "LC_ALL=C",
                                                "DISPLAY=", "WAYLAND_DISPLAY="};
  ProcessResult r = RunProcess(Bin("zemrak-start"), {"/NoMusic"}, home.Path(), "", environment);
  // The reader read the empty file of its folder: the data file check's message.
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.err, "Ошибка: файл данных поврежден\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::is_symlink(folder / "zemrak6.dat"));
  EXPECT_EQ(fs::read_symlink(folder / "zemrak6.s3m"), Issue() / "zemrak6.s3m");

  // The options reach the reader.
  r = RunProcess(Bin("zemrak-start"), {"/?"}, home.Path(), "", environment);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("Журнал \"Земрак\". Orvanta Ent.\n", 0), 0u) << r.out;

  // A folder that cannot be made: one line, exit status 1.
  home.Write("blocked", "");
  r = RunProcess(Bin("zemrak-start"), {}, home.Path(), "",
                 {"XDG_DATA_HOME=" + (home.Path() / "blocked").string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("zemrak-start: cannot make " + (home.Path() / "blocked").string(), 0), 0u)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

// The command of the desktop entry's Exec line.
std::string ExecLine(const fs::path& entry) {
  std::istringstream text(ReadText(entry));
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  }
  return "";
}

TEST_F(InstalledProgram, StartsFromTheMenuInAFolderOfItsOwnAndShowsItsTitleScreen) {
  const auto xvfb = test_support::FindXvfb();
  const auto window_manager = test_support::FindWindowManager();
  if (!xvfb || !window_manager || SystemProgram("xdotool").empty()) {
    GTEST_SKIP() << "Xvfb, openbox or xdotool is not installed";
  }
  // A desktop: the window manager gives the new window the keyboard.
  test_support::VirtualDisplay display;
  ASSERT_TRUE(display.Start(*xvfb));
  ASSERT_TRUE(display.StartWindowManager(*window_manager));
  TempDir home;
  const fs::path data_home = home.Path() / "data";
  const fs::path folder = data_home / "zemrak" / "issue6";
  const std::string command =
      ExecLine(Prefix() / "share/applications" / (std::string(kAppId) + ".desktop"));
  ASSERT_EQ(command, "zemrak-start");
  // The desktop's own folders, as xdg-user-dirs keeps them.
  fs::create_directories(home.Path() / ".config");
  home.Write(".config/user-dirs.dirs",
             "# written by xdg-user-dirs-update\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n"
             "XDG_PICTURES_DIR=\"$HOME/Изображения\"\n");
  const fs::path pictures = home.Path() / "Изображения" / "Земрак";

  // As the menu starts it: by the name on the PATH, from the home folder.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int log = ::open((home.Path() / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(log, 1);
    ::dup2(log, 2);
    if (::chdir(home.Path().c_str()) != 0) ::_exit(126);
    const std::string path = (Prefix() / "bin").string() + ":/usr/bin:/bin";
    ::setenv("PATH", path.c_str(), 1);
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // The system's display and message bus libraries keep allocations until the process ends.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const std::string exec = "exec " + command;
    ::execl("/bin/sh", "sh", "-c", exec.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }

  // F12 (the reader's own key) until a screenshot shows the title picture: it lands in the
  // desktop's pictures folder, in a folder of the magazine's name made for it.
  const auto title =
      ReadPixelsPng(fs::path(ZEMRAK_TOOLS_DIR) / "sample-sources/pictures/title.png");
  ASSERT_TRUE(title);
  bool shown = false;
  int next_shot = 0;
  for (int attempt = 0; attempt < 150 && !shown; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The screenshots so far, each looked at once.
    for (;; ++next_shot) {
      char name[32];
      std::snprintf(name, sizeof name, "zemrak-shot-%04d.png", next_shot);
      if (!fs::exists(pictures / name)) break;
      const auto shot = ReadPixelsPng(pictures / name);
      if (shot && shot->pixels.size() == title->pixels.size()) {
        // The same picture but for the program's cursor over it.
        std::size_t differ = 0;
        for (std::size_t i = 0; i < shot->pixels.size(); ++i) {
          differ += shot->pixels[i] != title->pixels[i];
        }
        if (differ < 400) shown = true;
      }
    }
    if (shown) break;
    // A key press sent to the reader's window, from a child that ends without the leak check.
    const pid_t key = ::fork();
    if (key == 0) {
      ::execl("/bin/sh", "sh", "-c",
              "exec xdotool search --classname ru.zemrak.Zemrak key --window %1 F12 "
              ">/dev/null 2>&1",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::waitpid(key, nullptr, 0);
  }
  // Asked to end as the desktop asks it when the session ends; it then ends as from the issue.
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the reader did not end when asked to";
  }
  EXPECT_TRUE(shown) << ReadText(home.Path() / "log");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(home.Path() / "log");
  // The reader's folder holds links to the installed issue, and nothing was written elsewhere;
  // each screenshot was announced on standard output.
  EXPECT_EQ(fs::read_symlink(folder / "zemrak6.dat"), Issue() / "zemrak6.dat");
  EXPECT_EQ(fs::read_symlink(folder / "zemrak6.s3m"), Issue() / "zemrak6.s3m");
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_TRUE(entry.path().filename() == "zemrak6.dat" ||
                entry.path().filename() == "zemrak6.s3m")
        << entry.path();
  }
  for (const auto& entry : fs::directory_iterator(home.Path())) {
    const fs::path name = entry.path().filename();
    EXPECT_TRUE(name == "data" || name == "log" || name == ".config" || name == "Изображения")
        << entry.path();
  }
  const std::string log = ReadText(home.Path() / "log");
  const std::string first_shot = (pictures / "zemrak-shot-0000.png").string();
  EXPECT_NE(log.find("zemrak: the screen was saved as " + first_shot + "\n"), std::string::npos)
      << log;
}

}  // namespace
}  // namespace zemrak
