// The tools' warnings of links the reader's memory cannot open: zemrak-make prints them as it
// builds, zemrak-dump --check lists the same ones as warnings (counted as damage with --strict).
// The fixture issue with a full-screen information picture and backdrop leaves too little memory
// over the panel for two articles: the links of the article the panel's link opens cannot open.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "issue_build/issue_fixture.h"
#include "issue_build/link_memory_check.h"
#include "issue_build/picture_files.h"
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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LinkMemoryTools, MakeAndDumpWarnOfTheSameLinks) {
  test_support::TempDir dir;
  test_support::WriteFixtureSources(dir.Path() / "src");
  WritePalettePng(dir.Path() / "src/pictures/info.png", test_support::PatternPicture(640, 480, 4),
                  PictureRole::Opaque);
  WritePalettePng(dir.Path() / "src/pictures/backdrop.png",
                  test_support::PatternPicture(640, 480, 5), PictureRole::Opaque);
  const auto made = RunProcess(kMake, {"src", "-o", "out"}, dir.Path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const auto data = ReadFileBytes(dir.Path() / "out/zemrak6.dat");
  const std::vector<LinkMemoryWarning> warnings = CheckLinkMemory(data);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.front().Message.rfind("the link from article ", 0), 0u)
      << warnings.front().Message;
  EXPECT_NE(warnings.front().Message.find(" (opened from a link in the information panel) to "
                                          "article "),
            std::string::npos)
      << warnings.front().Message;

  std::vector<std::string> expected_make, expected_dump;
  for (const LinkMemoryWarning& w : warnings) {
    expected_make.push_back("zemrak-make: warning: " + w.Message);
    expected_dump.push_back("offset " + std::to_string(w.Offset) + ": warning: " + w.Message);
  }
  EXPECT_EQ(Lines(made.err), expected_make);

  const auto checked = RunProcess(kDump, {"--check", "out/zemrak6.dat"}, dir.Path());
  EXPECT_EQ(checked.exit_code, 0);
  std::vector<std::string> listed = Lines(checked.out);
  ASSERT_FALSE(listed.empty());
  listed.pop_back();  // the count
  EXPECT_EQ(listed, expected_dump);
  const auto strict = RunProcess(kDump, {"--check", "--strict", "out/zemrak6.dat"}, dir.Path());
  EXPECT_EQ(strict.exit_code, 1);
}

}  // namespace
}  // namespace zemrak
