// The reader run as a process, as a user starts it: its console output byte for byte and its exit
// codes.

#include <gtest/gtest.h>

#include "storage/data_file.h"
#include "storage/data_file_writer.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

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

}  // namespace
}  // namespace zemrak
