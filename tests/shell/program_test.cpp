// The reader run as a process, as a user starts it: its console output byte for byte and its exit
// codes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "format/data_file_writer.h"
#include "runtime/banner.h"
#include "runtime/cp866.h"
#include "sample/built_sample.h"
#include "storage/data_file.h"
#include "support/reader_fixture.h"
#include "support/run_process.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"
#include "support/x11_window.h"

namespace zemrak {
namespace {

using test_support::ProcessResult;
using test_support::RunProcess;
using test_support::ToolPath;
using test_support::TempDir;

// The plain C locale names no real character set; the console then writes UTF-8. No display:
// a failure's line then goes to standard error only.
ProcessResult RunReader(const TempDir& dir, const std::vector<std::string>& arguments) {
  return RunProcess(ZEMRAK_BINARY, arguments, dir.Path(), "",
                    {"LC_ALL=C", "SDL_AUDIODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="});
}

// The sample issue, music and all, copied into the folder.
void CopySampleIssue(const TempDir& dir) {
  for (const char* name : {"zemrak6.dat", "zemrak6.s3m"}) {
    std::filesystem::copy_file(test_support::SampleIssueDir() / name, dir.Path() / name);
  }
}

// Every file and folder under `folder`, as paths relative to it.
std::vector<std::string> Contents(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The console epilogue as the program writes it under the C locale (UTF-8).
std::string Epilogue() {
  std::string text;
  for (const std::string& line : BannerLines()) text += Cp866ToUtf8(line) + "\n";
  for (const std::string& line : CreditLines()) text += Cp866ToUtf8(line) + "\n";
  return text + "\n";
}

const std::string kUsage =
    "Журнал \"Земрак\". Orvanta Ent.\n"
    "параметры:\n"
    "  /NoMusic - отключение фоновой музыки\n"
    "  /SetupMidas - настройка звуковой системы MIDAS\n";

TEST(ReaderProgram, AnswersTheUsageOptionWithoutADataFile) {
  TempDir dir;
  for (const char* option : {"/?", "-?", "x?"}) {
    SCOPED_TRACE(option);
    const ProcessResult r = RunReader(dir, {"/NoMusic", option});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
  }
}

TEST(ReaderProgram, ReportsAMissingOrEmptyDataFile) {
  TempDir dir;
  // A lone "?" is no option, so the issue starts and meets the missing file.
  ProcessResult r = RunReader(dir, {"?"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.err, "Ошибка: не могу открыть файл данных\n");
  EXPECT_EQ(r.out, "");

  dir.Write(kDataFileName, "");
  r = RunReader(dir, {});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.err, "Ошибка: файл данных поврежден\n");
  EXPECT_EQ(r.out, "");

  // A data file that is a folder cannot be opened either.
  std::filesystem::remove(dir.Path() / kDataFileName);
  std::filesystem::create_directory(dir.Path() / kDataFileName);
  r = RunReader(dir, {});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.err, "Ошибка: не могу открыть файл данных\n");
  EXPECT_EQ(r.out, "");
}

// "--help" and "--version" as the desktop's programs answer them: on standard output, exit
// status 0, before anything is started or made (no folder, no settings); "/?" is the program's
// own and stays as it was.
TEST(ReaderProgram, AnswersHelpAndVersionWithoutStartingOrMakingAnything) {
  const std::string starter = ToolPath("zemrak-start");
  struct Case {
    std::string program;
    std::vector<std::string> arguments;
    std::string out_begins;
  };
  const Case kCases[] = {
      {ZEMRAK_BINARY, {"--help"}, "usage: zemrak [/NoMusic] [/SetupMidas] [/?]\n"},
      {ZEMRAK_BINARY, {"/NoMusic", "--help"}, "usage: zemrak [/NoMusic] [/SetupMidas] [/?]\n"},
      {ZEMRAK_BINARY, {"--version"}, "zemrak "},
      {starter, {"--help"}, "usage: zemrak-start [READER-OPTION...]\n"},
      {starter, {"--version"}, "zemrak "},
      {ZEMRAK_BINARY, {"/?"}, kUsage},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program + " " + c.arguments.back());
    TempDir home;
    const ProcessResult r = RunProcess(
        c.program, c.arguments, home.Path(), "",
        {"LC_ALL=C", "HOME=" + home.Path().string(),
         "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "SDL_AUDIODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind(c.out_begins, 0), 0u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    if (c.arguments.back() == "--version") {
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Contents(home.Path()), std::vector<std::string>{});
  }
}

// Where no display can be reached, the reader ends at once with the screen failure (the library
// would otherwise show the issue in a window no one sees), and keeps no window settings. A video
// driver the user names is the user's to choose: it is used, whatever it shows.
TEST(ReaderProgram, WithoutADisplayEndsAtOnceAndKeepsNoSettings) {
  struct Case {
    const char* what;
    std::optional<std::string> display;
  };
  const Case kCases[] = {
      {"DISPLAY unset", std::nullopt},
      {"DISPLAY empty", ""},
      {"DISPLAY naming no server", ":4093"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write(kDataFileName, DataFileWriter().Build());
    test_support::ScopedEnvironment environment;
    environment.Set("DISPLAY", c.display);
    environment.Set("WAYLAND_DISPLAY", std::nullopt);
    environment.Set("SDL_VIDEODRIVER", std::nullopt);
    // The display and message bus libraries keep allocations of their own until the end.
    test_support::StartedProcess reader(
        ZEMRAK_BINARY, {"/NoMusic"}, dir.Path(),
        {"LC_ALL=C", "SDL_AUDIODRIVER=", "XDG_CONFIG_HOME=" + (dir.Path() / "config").string(),
         "XDG_RUNTIME_DIR=" + dir.Path().string(), "ASAN_OPTIONS=detect_leaks=0"});
    const ProcessResult r = reader.Finish(15000);
    EXPECT_EQ(r.exit_code, 1) << "a run that had to be ended gives -1";
    EXPECT_EQ(r.err, "Не могу переключиться в режим VESA 640x480xHiColor\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "config")) << "settings kept";
  }
}

// A sound output remembered in the settings file but gone since (unplugged) gives way to the
// default output, with one line on standard error; the issue opens with its music. SDL's own
// drivers stand in for the desktop: "offscreen" for the display (named, so the reader uses it)
// and "disk" for the audio output, which writes what it plays to a file.
TEST(ReaderProgram, PlaysThroughTheDefaultOutputWhenTheRememberedOneIsGone) {
  TempDir dir;
  CopySampleIssue(dir);
  std::filesystem::create_directories(dir.Path() / "config" / "zemrak");
  dir.Write("config/zemrak/sound.conf", "device=\"Gone Headset\" rate=22050\n");
  const std::filesystem::path played = dir.Path() / "played.raw";
  test_support::StartedProcess reader(
      ZEMRAK_BINARY, {}, dir.Path(),
      {"LC_ALL=C", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen",
       "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + played.string(), "MIDAS=",
       "XDG_CONFIG_HOME=" + (dir.Path() / "config").string(), "ASAN_OPTIONS=detect_leaks=0"});
  // The disk driver plays at the pace of real time.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_EQ(::kill(reader.Pid(), SIGTERM), 0);
  const ProcessResult r = reader.Finish(20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, Epilogue());
  const std::string kLine =
      "zemrak: the audio output \"Gone Headset\" is not there; the music plays through the "
      "default output\n";
  EXPECT_NE(r.err.find(kLine), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("MIDAS"), std::string::npos) << r.err;
  const std::vector<std::uint8_t> bytes = test_support::ReadFileBytes(played);
  std::size_t loud = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t sample;
    std::memcpy(&sample, &bytes[i], 2);
    if (sample > 300 || sample < -300) ++loud;
  }
  EXPECT_GT(loud, 22050u / 10) << "the file holds no sound";
}

// The real program on a virtual display of its own, which the test's end takes down (or the
// test itself, to take the display away under the program); skipped where Xvfb is not installed.
class ReaderOnADisplay : public testing::Test {
 protected:
  void SetUp() override {
    const auto xvfb = test_support::FindXvfb();
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
    display_ = std::make_unique<test_support::VirtualDisplay>();
    ASSERT_TRUE(display_->Start(*xvfb)) << "Xvfb did not start";
  }
  std::unique_ptr<test_support::VirtualDisplay> display_;
};

// Started where no one reads standard error (from the menu), a failure's line is also shown on
// the desktop, in a message box that stays until closed.
TEST_F(ReaderOnADisplay, AFailureIsShownInAMessageBoxWhereStandardErrorIsNoTerminal) {
  TempDir dir;  // no data file
  test_support::StartedProcess reader(ZEMRAK_BINARY, {"/NoMusic"}, dir.Path(),
                                      {"LC_ALL=C", "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(test_support::WaitForWindow("Земрак", 20000)) << "no message box";
  ASSERT_TRUE(test_support::CloseWindow("Земрак"));
  const ProcessResult r = reader.Finish(20000);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.err, "Ошибка: не могу открыть файл данных\n");
  EXPECT_EQ(r.out, "");
}

// F2 on a full disk: the run-time error, and no file left behind to take the number. The disk is
// a small memory file system, filled up, which only the superuser can mount.
TEST(ReaderProgram, AnExportOnAFullDiskLeavesNoFileBehind) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system takes the superuser";
  TempDir dir;
  CopySampleIssue(dir);
  const std::filesystem::path disk = dir.Path() / "disk";
  std::filesystem::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no small file system could be mounted: " << std::strerror(errno);
  }
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { ::umount(at.c_str()); }
  } unmount{disk};
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  dir.Write("play.txt",
            "at 500 key Space\nat 1500 key Enter\nat 2500 key Down\nat 3000 key Enter\n"
            "at 4500 key F2\nat 5500 key Esc\nat 6000 key Esc\nat 6500 key Esc\n");
  const ProcessResult r =
      RunProcess(ToolPath("zemrak-play"),
                 {"--script", (dir.Path() / "play.txt").string(), "/NoMusic"}, dir.Path(), "",
                 {"LC_ALL=C", "ZEMRAK_EXPORT_DIR=" + disk.string()});
  EXPECT_EQ(r.exit_code, 101) << r.err;
  EXPECT_EQ(
      r.err.rfind("Runtime error 101: disk write error (" + (disk / "zemr0000.txt").string(), 0),
      0u)
      << r.err;
  EXPECT_EQ(Contents(disk), std::vector<std::string>{"filler"});
}

// The exhausted heap meets the run-time error 203. The address space is bounded so that the
// program starts but cannot take its 5,500 KB arena. Under AddressSanitizer the allocator ends a
// program itself when memory runs out, so a sanitizer build asks the build of the reader without
// sanitizers that the test command makes beside it.
TEST(ReaderProgram, AnExhaustedHeapEndsWithRunTimeError203) {
#if defined(__SANITIZE_ADDRESS__)
  const std::string reader = ZEMRAK_PLAIN_READER;
  if (reader.empty() || !std::filesystem::exists(reader)) {
    GTEST_SKIP() << "no build of the reader without sanitizers (ZEMRAK_PLAIN_READER)";
  }
#else
  const std::string reader = ZEMRAK_BINARY;
#endif
  TempDir dir;
  dir.Write(kDataFileName, test_support::SharedPicturesDataFile().Build());
  // Find the smallest bound the program starts under (it then fails on its arena), starting well
  // below what it maps at start.
  bool met = false;
  for (std::uint64_t mb = 8; mb <= 512 && !met; mb += 4) {
    const ProcessResult r = RunProcess(reader, {"/NoMusic"}, dir.Path(), "",
                                       {"LC_ALL=C", "DISPLAY=", "SDL_AUDIODRIVER="}, mb << 20);
    if (r.exit_code == 203) {
      met = true;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "Runtime error 203: heap overflow\n");
    } else {
      // Too tight to start at all: the loader or the run time gave up before the program ran.
      EXPECT_NE(r.exit_code, 0) << "ran to its end under " << mb << " MB";
      EXPECT_EQ(r.out, "") << mb << " MB";
    }
  }
  EXPECT_TRUE(met) << "no bound made the arena fail";
}

// The real program in a real window ends as the reader expects after the window is closed or it
// is told to end: in text mode, with the banner, the credits and exit code 0.
// The display going away under the window (the X server ends) ends the program at once with exit
// code 1, rather than leaving it waiting on the broken connection.
TEST_F(ReaderOnADisplay, EndsWhenTheDisplayGoesAway) {
  TempDir dir;
  dir.Write(kDataFileName, test_support::SharedPicturesDataFile().Build());
  test_support::StartedProcess reader(ZEMRAK_BINARY, {"/NoMusic"}, dir.Path(),
                                      {"LC_ALL=C", "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(test_support::WaitForWindow("Земрак", 20000)) << "no window";
  display_.reset();  // the server ends
  const ProcessResult r = reader.Finish(20000);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("zemrak: the connection to the display was lost\n"), std::string::npos)
      << r.err;
}

TEST_F(ReaderOnADisplay, EndsWithTheEpilogueWhenTheWindowClosesOrASignalComes) {
  TempDir dir;
  dir.Write(kDataFileName, test_support::SharedPicturesDataFile().Build());
  const char* kTitle = "Земрак";
  struct Case {
    const char* what;
    int signal_number;  // 0: the window is closed
  };
  for (const Case& c :
       {Case{"window closed", 0}, Case{"SIGINT", SIGINT}, Case{"SIGTERM", SIGTERM}}) {
    SCOPED_TRACE(c.what);
    // The system's display and message bus libraries keep allocations of their own until the
    // process ends, which a sanitizer build's leak check would count against the program.
    test_support::StartedProcess reader(ZEMRAK_BINARY, {"/NoMusic"}, dir.Path(),
                                        {"LC_ALL=C", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_TRUE(test_support::WaitForWindow(kTitle, 20000)) << "no window";
    if (c.signal_number == 0) {
      ASSERT_TRUE(test_support::CloseWindow(kTitle));
    } else {
      ASSERT_EQ(::kill(reader.Pid(), c.signal_number), 0);
    }
    const ProcessResult r = reader.Finish(20000);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, Epilogue());
  }
}

// With the music on, the window's video starts beside the music's start; what either says on
// standard error still comes in the program's order (the music's line, then the window's), and a
// start that ends in the music's start keeps no window settings.
TEST_F(ReaderOnADisplay, WithMusicTheLinesComeInTheirOrderAndAFailedStartKeepsNoSettings) {
  TempDir dir;
  CopySampleIssue(dir);
  const std::filesystem::path config = dir.Path() / "config" / "zemrak";
  std::filesystem::create_directories(config);
  dir.Write("config/zemrak/sound.conf", "device=\"Gone Headset\"\n");
  dir.Write("config/zemrak/window.conf", "scale=banana\n");
  const std::vector<std::string> environment = {
      "LC_ALL=C", "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=disk",
      "SDL_DISKAUDIOFILE=" + (dir.Path() / "played.raw").string(),
      "XDG_CONFIG_HOME=" + (dir.Path() / "config").string()};
  {
    test_support::StartedProcess reader(ZEMRAK_BINARY, {}, dir.Path(), environment);
    ASSERT_TRUE(test_support::WaitForWindow("Земрак", 20000)) << "no window";
    ASSERT_TRUE(test_support::CloseWindow("Земрак"));
    const ProcessResult r = reader.Finish(20000);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, Epilogue());
    const std::string music_line =
        "zemrak: the audio output \"Gone Headset\" is not there; the music plays through the "
        "default output\n";
    const std::string window_line =
        "zemrak: ignoring the window settings in " + (config / "window.conf").string() + ": ";
    // (The disk driver adds lines of its own.)
    const std::size_t music_at = r.err.find(music_line);
    const std::size_t window_at = r.err.find(window_line);
    ASSERT_NE(music_at, std::string::npos) << r.err;
    ASSERT_NE(window_at, std::string::npos) << r.err;
    EXPECT_LT(music_at, window_at) << r.err;
    EXPECT_EQ(r.err.find(window_line, window_at + 1), std::string::npos) << r.err;
  }
  std::filesystem::remove(config / "window.conf");
  dir.Write("config/zemrak/sound.conf", "rate=fast\n");
  // Standard error is no terminal here: the line is also shown in a message box.
  test_support::StartedProcess reader(ZEMRAK_BINARY, {}, dir.Path(), environment);
  ASSERT_TRUE(test_support::WaitForWindow("Земрак", 20000)) << "no message box";
  ASSERT_TRUE(test_support::CloseWindow("Земрак"));
  const ProcessResult r = reader.Finish(20000);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("MIDAS parser error: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(config / "window.conf"));
}

// The real program on the desktop with the sample issue: SDL's disk audio driver writes what the
// output plays to a file, which then holds the music.
TEST_F(ReaderOnADisplay, PlaysTheMusicThroughTheDesktopsAudioOutput) {
  TempDir dir;
  CopySampleIssue(dir);
  const std::filesystem::path played = dir.Path() / "played.raw";
  test_support::StartedProcess reader(
      ZEMRAK_BINARY, {}, dir.Path(),
      {"LC_ALL=C", "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=disk",
       "SDL_DISKAUDIOFILE=" + played.string(), "XDG_CONFIG_HOME=" + dir.Path().string(),
       "MIDAS=rate=22050 mode=stereo"});
  ASSERT_TRUE(test_support::WaitForWindow("Земрак", 20000)) << "no window";
  // The disk driver plays at the pace of real time: a second and a half of it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(test_support::CloseWindow("Земрак"));
  const ProcessResult r = reader.Finish(20000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, Epilogue());
  const std::vector<std::uint8_t> bytes = test_support::ReadFileBytes(played);
  ASSERT_GE(bytes.size(), 22050u * 4) << "less than a second played";
  std::size_t loud = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t sample;
    std::memcpy(&sample, &bytes[i], 2);
    if (sample > 300 || sample < -300) ++loud;
  }
  EXPECT_GT(loud, bytes.size() / 2 / 10) << "the file holds no sound";
}

}  // namespace
}  // namespace zemrak
