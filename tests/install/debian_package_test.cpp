// The Debian packages, built as Debian builds them (dpkg-buildpackage from a clean copy of the
// source): the reader, its issue and its tools each in a package of its own, the reader free of
// the libraries only the tools use, and lintian finding nothing to say, not even in pedantic mode.
// The versions of the program, of the packages and of the software centres' release list agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;
using test_support::ProcessResult;
using test_support::RunProcess;
using test_support::TempDir;

const fs::path kSource = ZEMRAK_SOURCE_DIR;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A program of the system, from the usual places; empty when it is not installed.
std::string SystemProgram(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/usr/local/bin"}) {
    const fs::path path = fs::path(dir) / name;
    if (::access(path.c_str(), X_OK) == 0) return path.string();
  }
  return "";
}

// Every match of `pattern`'s first group in `text`, in order.
std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

TEST(DebianPackage, ItsVersionsAreTheProgramsAndEachHasARelease) {
  const auto program =
      Matches(ReadText(kSource / "CMakeLists.txt"), R"re(project\(zemrak VERSION ([0-9.]+))re");
  ASSERT_EQ(program.size(), 1u);
  // Newest first, in both.
  const auto packaged =
      Matches(ReadText(kSource / "debian/changelog"), R"re((?:^|\n)zemrak \(([^)]+)\) )re");
  const auto released = Matches(ReadText(kSource / "dist/ru.zemrak.Zemrak.metainfo.xml"),
                                R"re(<release version="([^"]+)")re");
  ASSERT_FALSE(packaged.empty());
  EXPECT_EQ(packaged.front(), program.front());
  EXPECT_EQ(released, packaged);
}

// The files of a package (no folders), without the leading "./".
std::set<std::string> Contents(const std::string& dpkg_deb, const fs::path& package) {
  const ProcessResult r =
      RunProcess(dpkg_deb, {"--contents", package.string()}, package.parent_path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::set<std::string> files;
  std::istringstream listing(r.out);
  for (std::string line; std::getline(listing, line);) {
    if (line.empty() || line[0] == 'd') continue;
    const std::string path = line.substr(line.rfind(' ') + 1);
    files.insert(path.rfind("./", 0) == 0 ? path.substr(2) : path);
  }
  return files;
}

// A field of a package's control data; empty when it has none.
std::string Field(const std::string& dpkg_deb, const fs::path& package, const std::string& name) {
  const ProcessResult r =
      RunProcess(dpkg_deb, {"--field", package.string(), name}, package.parent_path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out.substr(0, r.out.find_last_not_of(" \n") + 1);
}

// The source as a clean checkout has it: the files git knows (committed or not, but not the ones
// it ignores, such as build/), or, outside a repository, every file but the build folders.
bool CopySource(const fs::path& to) {
  const std::string git = SystemProgram("git");
  if (!git.empty() && fs::exists(kSource / ".git")) {
    const ProcessResult r =
        RunProcess(git, {"ls-files", "-z", "--cached", "--others", "--exclude-standard"}, kSource);
    if (r.exit_code != 0) return false;
    std::istringstream names(r.out);
    for (std::string name; std::getline(names, name, '\0');) {
      if (!fs::exists(kSource / name)) continue;  // deleted, not yet committed
      fs::create_directories((to / name).parent_path());
      fs::copy(kSource / name, to / name, fs::copy_options::copy_symlinks);
    }
    return true;
  }
  for (const auto& entry : fs::directory_iterator(kSource)) {
    const std::string name = entry.path().filename().string();
    if (name == "build" || name == ".git" || name.rfind("obj-", 0) == 0) continue;
    fs::copy(entry.path(), to / name,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  return true;
}

TEST(DebianPackage, BuildsTheReaderItsIssueAndItsToolsApartAndLintianPassesThem) {
  const std::string dpkg_buildpackage = SystemProgram("dpkg-buildpackage");
  const std::string dpkg_deb = SystemProgram("dpkg-deb");
  const std::string lintian = SystemProgram("lintian");
  if (dpkg_buildpackage.empty() || dpkg_deb.empty() || lintian.empty() ||
      SystemProgram("dh").empty()) {
    GTEST_SKIP() << "dpkg-dev, debhelper or lintian is not installed";
  }
  // The build without its tests (this run tests the same code) needs fewer packages.
  ProcessResult r = RunProcess(SystemProgram("dpkg-checkbuilddeps"), {"-P", "nocheck"}, kSource);
  if (r.exit_code != 0) GTEST_SKIP() << "the packages' build dependencies are missing: " << r.err;

  TempDir work;
  const fs::path source = work.Path() / "zemrak";
  ASSERT_TRUE(CopySource(source));
  // The whole build, but not its tests; four jobs, as the test run's own build.
  r = RunProcess(dpkg_buildpackage, {"-us", "-uc", "-b"}, source, "",
                 {"DEB_BUILD_OPTIONS=nocheck parallel=4"});
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0)
                            << r.err;

  const std::string version =
      Matches(ReadText(source / "debian/changelog"), R"re(^zemrak \(([^)]+)\) )re").at(0);
  r = RunProcess(SystemProgram("dpkg"), {"--print-architecture"}, work.Path());
  ASSERT_EQ(r.exit_code, 0);
  const std::string arch = r.out.substr(0, r.out.find('\n'));
  const fs::path reader = work.Path() / ("zemrak_" + version + "_" + arch + ".deb");
  const fs::path data = work.Path() / ("zemrak-data_" + version + "_all.deb");
  const fs::path tools = work.Path() / ("zemrak-tools_" + version + "_" + arch + ".deb");
  const fs::path changes = work.Path() / ("zemrak_" + version + "_" + arch + ".changes");
  for (const fs::path& file : {reader, data, tools, changes}) {
    ASSERT_TRUE(fs::exists(file)) << file;
  }

  // Nothing at all, pedantic and informational tags included: an informational tag that stays
  // is overridden, with its reason, in the package's overrides.
  r = RunProcess(lintian,
                 {"--pedantic", "--display-info", "--fail-on", "error,warning", changes.string()},
                 work.Path());
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  std::istringstream said(r.out);
  for (std::string line; std::getline(said, line);) {
    EXPECT_FALSE(std::regex_search(line, std::regex("^[EWIPXC]: "))) << line;
  }

  const std::string doc = "usr/share/doc/";
  const std::string icons = "usr/share/icons/hicolor/";
  std::set<std::string> expected = {
      "usr/bin/zemrak",
      "usr/bin/zemrak-start",
      "usr/share/applications/ru.zemrak.Zemrak.desktop",
      "usr/share/metainfo/ru.zemrak.Zemrak.metainfo.xml",
      "usr/share/man/man6/zemrak.6.gz",
      "usr/share/man/man1/zemrak-start.1.gz",
      doc + "zemrak/README.md.gz",
      doc + "zemrak/changelog.gz",
      doc + "zemrak/copyright",
  };
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string n = std::to_string(size);
    expected.insert(icons + n + "x" + n + "/apps/ru.zemrak.Zemrak.png");
  }
  EXPECT_EQ(Contents(dpkg_deb, reader), expected);
  expected = {"usr/share/zemrak/zemrak6.dat", "usr/share/zemrak/zemrak6.s3m",
              doc + "zemrak-data/changelog.gz", doc + "zemrak-data/copyright"};
  EXPECT_EQ(Contents(dpkg_deb, data), expected);
  expected = {doc + "zemrak-tools/changelog.gz", doc + "zemrak-tools/copyright",
              "usr/share/lintian/overrides/zemrak-tools"};
  for (const std::string tool : {"zemrak-make", "zemrak-dump", "zemrak-dcl", "zemrak-play"}) {
    expected.insert("usr/bin/" + tool);
    expected.insert("usr/share/man/man1/" + tool + ".1.gz");
  }
  EXPECT_EQ(Contents(dpkg_deb, tools), expected);

  // The reader needs its issue, of the same version, and the desktop's libraries, but none of
  // the libraries that only build issues; those are the tools' own.
  const std::string reader_needs = Field(dpkg_deb, reader, "Depends");
  const std::string tools_need = Field(dpkg_deb, tools, "Depends");
  EXPECT_NE(reader_needs.find("zemrak-data (= " + version + ")"), std::string::npos)
      << reader_needs;
  for (const char* library : {"libsdl2-2.0-0 (>=", "libopenmpt0 (>=", "libpng16-16 (>="}) {
    EXPECT_NE(reader_needs.find(library), std::string::npos) << library << " in " << reader_needs;
  }
  for (const char* library : {"libtomlplusplus", "libimagequant", "libgif", "libgomp"}) {
    EXPECT_EQ(reader_needs.find(library), std::string::npos) << library << " in " << reader_needs;
    EXPECT_NE(tools_need.find(library), std::string::npos) << library << " in " << tools_need;
  }
  EXPECT_EQ(Field(dpkg_deb, data, "Architecture"), "all");
  EXPECT_EQ(Field(dpkg_deb, data, "Depends"), "");

  // The issue it carries is the one this build made.
  r = RunProcess(dpkg_deb, {"--extract", data.string(), "unpacked"}, work.Path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* file : {"zemrak6.dat", "zemrak6.s3m"}) {
    EXPECT_TRUE(test_support::ReadFileBytes(work.Path() / "unpacked/usr/share/zemrak" / file) ==
                test_support::ReadFileBytes(fs::path(ZEMRAK_TOOLS_DIR) / "issue" / file))
        << file;
  }
}

}  // namespace
}  // namespace zemrak
