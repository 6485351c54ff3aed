// The folder a tool fills whole: refused when it holds something unless it is to be replaced,
// filled only on Commit, left as it was when the tool fails before that.
#include "issue_build/output_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "issue_build/repair_list.h"
#include "support/temp_dir.h"

namespace zemrak {
namespace {

namespace fs = std::filesystem;

// A bare name such as "out" has no parent, and without the check create_directories would be
// handed an empty path.
void Touch(const fs::path& path, const std::string& text = "x") {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Every path under the folder, relative to it, with the texts of its files.
std::set<std::string> Contents(const fs::path& folder) {
  std::set<std::string> out;
  // Keeps a folder that does not exist apart from an empty one, which gives an empty set.
  if (!fs::exists(folder)) return {"(missing)"};
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    // A folder is listed by its path alone and a file as path=text, so a changed text counts as a
    // difference. Staging leftovers inside the folder would be listed too and fail the comparison.
    std::string line = fs::relative(e.path(), folder).string();
    if (e.is_regular_file()) {
      std::ifstream in(e.path());
      line += "=" + std::string(std::istreambuf_iterator<char>(in), {});
    }
    out.insert(line);
  }
  return out;
}

TEST(OutputFolderTest, RefusesWhatItMustAndReplacesOnlyOnCommit) {
  // A case prepares "out", tries to fill it, and states both the refusal and what must be there at
  // the end. With commit false, the run ends before Commit, like a tool that failed halfway.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> before;  // makes the place "out"
    bool replace;
    bool commit;
    std::string refusal;              // empty: accepted
    std::set<std::string> after;      // the contents of "out" afterwards
  };
  const auto with_sources = [](const fs::path& out) {
    Touch(out / "issue.toml", "edited");
    Touch(out / "articles/a.txt", "mine");
  };
  const std::set<std::string> sources = {"issue.toml=edited", "articles", "articles/a.txt=mine"};
  const std::set<std::string> written = {"new.txt=new", "sub", "sub/b.txt=b"};
  const Case cases[] = {
      {"a missing folder is made", [](const fs::path&) {}, false, true, "", written},
      {"a missing folder is not left behind by a failure", [](const fs::path&) {}, false, false,
       "", {"(missing)"}},
      {"an empty folder", [](const fs::path& out) { fs::create_directory(out); }, false, true, "",
       written},
      {"a folder with sources is refused", with_sources, false, true,
       "out is not empty (--force replaces what it holds)", sources},
      {"a folder with sources is replaced whole", with_sources, true, true, "", written},
      {"a failure before the commit keeps the sources", with_sources, true, false, "", sources},
      {"a staging folder left by an ended run does not count",
       [](const fs::path& out) { Touch(out / ".zemrak-staging/old.txt"); }, false, true, "",
       written},
      {"a file is refused", [](const fs::path& out) { Touch(out, "data"); }, true, true,
       "out is a file, not a folder", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const fs::path out = "out";
    c.before(out);
    // The refusal can be asked for without touching the folder. The constructor must give the same
    // text as its exception, which the handler below compares.
    EXPECT_EQ(OutputFolderRefusal(out, c.replace), c.refusal);
    try {
      OutputFolder folder(out, c.replace);
      // Reached only when the constructor accepted the folder, so it fails for a case that
      // expected a refusal.
      EXPECT_EQ(c.refusal, "");
      Touch(folder.Staging() / "new.txt", "new");
      Touch(folder.Staging() / "sub/b.txt", "b");
      // The folder object is destroyed at the end of the try block, with or without a commit, so
      // the contents are examined after its cleanup.
      if (c.commit) folder.Commit();
    } catch (const OutputFolderError& e) {
      EXPECT_EQ(e.what(), c.refusal);
    }
    // A plain file in the place of the folder cannot be listed, so for that case only the refusal
    // is checked.
    if (fs::is_directory(out) || !fs::exists(out)) {
      EXPECT_EQ(Contents(out), c.after);
    }
  }
}

TEST(OutputFolderTest, TheRepairListLiesBesideTheSourcesOnlyWhenThereAreRepairs) {
  test_support::TempDir dir;
  RepairList repairs;
  // With no repairs added, writing must not create the file, not even an empty one.
  repairs.WriteInto(dir.Path());
  EXPECT_FALSE(fs::exists(dir.Path() / kRepairListName));
  repairs.Add("cover entry 2 picture", "its stream is damaged; a transparent one stands in");
  repairs.Add("exit animation", "it has 1 frame; 15 copies of its last are added");
  repairs.WriteInto(dir.Path());
  std::ifstream in(dir.Path() / kRepairListName);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // The leading line break makes sure that the first entry starts a line of its own below earlier
  // text. Entries are expected in the order they were added, one to a line.
  EXPECT_NE(text.find("\ncover entry 2 picture: its stream is damaged; a transparent one stands "
                      "in\nexit animation: it has 1 frame; 15 copies of its last are added\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace zemrak
