// The folder a tool fills with a whole set of files (the sources of an extract, pages): a folder
// that already holds something is refused unless the caller means to replace it, and what the
// tool writes lands in the folder only when all of it is written. Until then it lies in a
// staging folder inside the folder; a tool that fails, or is ended, leaves the folder's old
// contents as they were.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace zemrak {

// A folder that cannot be used or filled, in the tools' own words ("out is not empty ...").
class OutputFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFolder {
 public:
  // Checks `folder` before anything is written: a path that is a file, or a folder that holds
  // anything and `replace` is false, throws OutputFolderError; a missing folder is made (with
  // the folders above it). Then makes the staging folder inside it.
  OutputFolder(const std::filesystem::path& folder, bool replace);
  // Without Commit: removes the staging folder, and the folders Open made.
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  // Where the files are written until Commit.
  const std::filesystem::path& Staging() const { return staging_; }
  // Puts what was written in place of the folder's contents: its old entries are removed, the
  // staged ones moved in. Throws OutputFolderError when that fails.
  void Commit();

 private:
  std::filesystem::path folder_;
  std::filesystem::path staging_;
  std::filesystem::path made_;  // the topmost folder made for the output, to remove on failure
  bool committed_ = false;
};

// Whether `folder` can take a whole set of files: empty when it can; otherwise why not. The same
// check as OutputFolder's, for callers that want to say so before any work.
std::string OutputFolderRefusal(const std::filesystem::path& folder, bool replace);

// The words a tool shows for a failed file operation: "cannot write out/a.png: No space left on
// device", the path and the system's reason without the library's decoration.
std::string FileErrorText(const std::string& action, const std::filesystem::path& path,
                          const std::error_code& error);

}  // namespace zemrak
