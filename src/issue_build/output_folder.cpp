/*
 * Fills a folder in two steps. The constructor refuses an unsuitable path, makes the missing
 * folders and an empty staging folder; the caller writes into that, and Commit replaces the old
 * entries with the staged ones. Without a completed Commit the destructor removes the staging
 * folder and any folders made. Failures come back through std::error_code and are put into words
 * by FileErrorText.
 */
#include "issue_build/output_folder.h"

#include <system_error>
#include <vector>

namespace zemrak {

namespace fs = std::filesystem;

namespace {

// Inside the output folder while the files are written; one left by a tool that was ended is
// not counted as the folder's contents and goes with the next run.
constexpr char kStagingName[] = ".zemrak-staging";

// Whether the folder holds anything besides a staging folder.
bool HoldsSomething(const fs::path& folder, std::error_code& error) {
  // A failed read also returns false, so callers must look at `error` before they use the answer.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename() != kStagingName) return true;
  }
  return false;
}

}  // namespace

std::string FileErrorText(const std::string& action, const fs::path& path,
                          const std::error_code& error) {
  return action + " " + path.string() + ": " + error.message();
}

std::string OutputFolderRefusal(const fs::path& folder, bool replace) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  // Asked before `error`, since a missing path may set that too, and a missing folder is
  // acceptable.
  if (status.type() == fs::file_type::not_found) return "";
  if (error) return FileErrorText("cannot use", folder, error);
  if (status.type() != fs::file_type::directory) {
    return folder.string() + " is a file, not a folder";
  }
  const bool holds = HoldsSomething(folder, error);
  if (error) return FileErrorText("cannot read", folder, error);
  if (holds && !replace) {
    return folder.string() + " is not empty (--force replaces what it holds)";
  }
  return "";
}

OutputFolder::OutputFolder(const fs::path& folder, bool replace) : folder_(folder) {
  if (const std::string refusal = OutputFolderRefusal(folder, replace); !refusal.empty()) {
    throw OutputFolderError(refusal);
  }
  std::error_code error;
  // The topmost missing folder on the way, to remove again when nothing is committed.
  for (fs::path p = fs::absolute(folder, error); !error && !p.empty(); p = p.parent_path()) {
    if (fs::exists(p, error) || error) break;
    // Overwritten on each step up: for out/a/b with only out present it ends as out/a. It stays
    // empty if the folder exists.
    made_ = p;
    if (p == p.parent_path()) break;
  }
  fs::create_directories(folder, error);
  if (error) throw OutputFolderError(FileErrorText("cannot create", folder, error));
  staging_ = folder / kStagingName;
  // Clears what an ended run left behind, so that Commit moves only this run's files.
  fs::remove_all(staging_, error);
  if (!error) fs::create_directory(staging_, error);
  if (error) {
    // The destructor does not run when the constructor throws, so the folders made are removed
    // here.
    if (!made_.empty()) fs::remove_all(made_, error);
    throw OutputFolderError(FileErrorText("cannot write into", folder, error));
  }
}

OutputFolder::~OutputFolder() {
  if (committed_) return;
  // Errors are dropped, as a destructor must not throw.
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
  if (!made_.empty()) fs::remove_all(made_, ignored);
}

void OutputFolder::Commit() {
  std::error_code error;
  // Collected first and removed afterwards, so that the folder does not change under the iterator.
  // The old entries go before the staged ones arrive, which keeps equal names from colliding.
  std::vector<fs::path> old;
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename() != kStagingName) old.push_back(it->path());
  }
  if (error) throw OutputFolderError(FileErrorText("cannot read", folder_, error));
  for (const fs::path& p : old) {
    fs::remove_all(p, error);
    if (error) throw OutputFolderError(FileErrorText("cannot remove", p, error));
  }
  std::vector<fs::path> staged;
  for (fs::directory_iterator it(staging_, error), end; !error && it != end; it.increment(error)) {
    staged.push_back(it->path());
  }
  if (error) throw OutputFolderError(FileErrorText("cannot read", staging_, error));
  for (const fs::path& p : staged) {
    fs::rename(p, folder_ / p.filename(), error);
    if (error) throw OutputFolderError(FileErrorText("cannot move", p, error));
  }
  // The staging folder is empty by now. A failure to remove it is passed over, as the files are in
  // place and the next run clears it.
  fs::remove(staging_, error);
  committed_ = true;
}

}  // namespace zemrak
