// The reader run as a process, as a user starts it: its console output byte for byte and its exit
// codes.

#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "shell/banner.h"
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

std::string Utf8Lines(const std::vector<std::string>& cp866_lines) {
  std::string text;
  for (const std::string& line : cp866_lines) text += Cp866ToUtf8(line) + "\n";
  return text;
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

TEST(ReaderProgram, OneByteDataFilePassesTheCheckThenFailsTheHeaderRead) {
  TempDir dir;
  dir.Write(kDataFileName, "Z");
  const ProcessResult r = RunReader(dir, {});
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Runtime error 100: disk read error (zemrak6.dat)\n");
}

TEST(ReaderProgram, EndsWithBannerCreditsAndAnEmptyLine) {
  TempDir dir;
  dir.Write(kDataFileName, DataFileWriter().Build());
  const ProcessResult r = RunReader(dir, {"/NoMusic"});
  EXPECT_EQ(r.exit_code, 0);
  // Standard output is a pipe here, so the text screen is not cleared.
  EXPECT_EQ(r.out, Utf8Lines(BannerLines()) + Utf8Lines(CreditLines()) + "\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace zemrak
