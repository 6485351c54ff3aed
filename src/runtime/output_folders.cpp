/*
 * Finds and creates the folders for output files from two environment variables, and builds the
 * name and the notice line shown to the user. An empty path stands for the current folder
 * throughout.
 */
#include "runtime/output_folders.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace zemrak {

std::filesystem::path OutputFolder(OutputKind kind) {
  const char* named =
      std::getenv(kind == OutputKind::Screenshot ? "ZEMRAK_SCREENSHOT_DIR" : "ZEMRAK_EXPORT_DIR");
  // A variable set to nothing counts as unset.
  if (!named || named[0] == '\0') return {};
  return named;
}

bool PrepareOutputFolder(OutputKind kind, std::filesystem::path& folder, std::string& error) {
  folder = OutputFolder(kind);
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The error code is tested, not the returned bool, which is also false when the folder already
  // exists.
  if (ec) {
    error = ec.message();
    return false;
  }
  return true;
}

std::string OutputFileFullName(const std::filesystem::path& folder, std::string_view name) {
  const std::filesystem::path path = folder / name;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  // If the absolute path cannot be formed, the notice falls back to the path as joined.
  return (ec ? path : full).lexically_normal().string();
}

void WriteOutputNotice(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace zemrak
