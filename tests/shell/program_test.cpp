// The reader run as a process, as a user starts it: its console output byte for byte and its exit
// codes.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "runtime/banner.h"
#include "runtime/cp866.h"
#include "sample/built_sample.h"
#include "storage/data_file.h"
#include "format/data_file_writer.h"
#include "support/reader_fixture.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"
#include "support/x11_window.h"

namespace zemrak {
namespace {

using test_support::ProcessResult;
using test_support::RunProcess;
using test_support::TempDir;

// The plain C locale names no real character set; the console then writes UTF-8.
ProcessResult RunReader(const TempDir& dir, const std::vector<std::string>& arguments) {
  return RunProcess(ZEMRAK_BINARY, arguments, dir.Path(), "", {"LC_ALL=C", "SDL_AUDIODRIVER="});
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
  EXPECT_EQ(r.out, "Ошибка: не могу открыть файл данных\n");

  dir.Write(kDataFileName, "");
  r = RunReader(dir, {});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "Ошибка: файл данных поврежден\n");

  // A data file that is a folder cannot be opened either.
  std::filesystem::remove(dir.Path() / kDataFileName);
  std::filesystem::create_directory(dir.Path() / kDataFileName);
  r = RunReader(dir, {});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "Ошибка: не могу открыть файл данных\n");
}

TEST(ReaderProgram, WithoutADisplayReportsTheScreenFailure) {
  TempDir dir;
  dir.Write(kDataFileName, DataFileWriter().Build());
  const ProcessResult r = RunProcess(
      ZEMRAK_BINARY, {"/NoMusic"}, dir.Path(), "",
      {"LC_ALL=C", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER="});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Не могу переключиться в режим VESA 640x480xHiColor\n");
}

// The console epilogue as the program writes it under the C locale (UTF-8).
std::string Epilogue() {
  std::string text;
  for (const std::string& line : BannerLines()) text += Cp866ToUtf8(line) + "\n";
  for (const std::string& line : CreditLines()) text += Cp866ToUtf8(line) + "\n";
  return text + "\n";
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
TEST(ReaderProgram, EndsWhenTheDisplayGoesAway) {
  const auto xvfb = test_support::FindXvfb();
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
  auto display = std::make_unique<test_support::VirtualDisplay>();
  ASSERT_TRUE(display->Start(*xvfb)) << "Xvfb did not start";
  TempDir dir;
  dir.Write(kDataFileName, test_support::SharedPicturesDataFile().Build());
  test_support::StartedProcess reader(ZEMRAK_BINARY, {"/NoMusic"}, dir.Path(),
                                      {"LC_ALL=C", "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(test_support::WaitForWindow("Земрак", 20000)) << "no window";
  display.reset();  // the server ends
  const ProcessResult r = reader.Finish(20000);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("zemrak: the connection to the display was lost\n"), std::string::npos)
      << r.err;
}

TEST(ReaderProgram, EndsWithTheEpilogueWhenTheWindowClosesOrASignalComes) {
  const auto xvfb = test_support::FindXvfb();
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
  test_support::VirtualDisplay display;
  ASSERT_TRUE(display.Start(*xvfb)) << "Xvfb did not start";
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

// The real program on the desktop with the sample issue: SDL's disk audio driver writes what the
// output plays to a file, which then holds the music.
TEST(ReaderProgram, PlaysTheMusicThroughTheDesktopsAudioOutput) {
  const auto xvfb = test_support::FindXvfb();
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
  test_support::VirtualDisplay display;
  ASSERT_TRUE(display.Start(*xvfb)) << "Xvfb did not start";
  TempDir dir;
  for (const char* name : {"zemrak6.dat", "zemrak6.s3m"}) {
    std::filesystem::copy_file(test_support::SampleIssueDir() / name, dir.Path() / name);
  }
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
