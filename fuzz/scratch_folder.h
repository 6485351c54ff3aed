// The folder of one fuzzer process's own under the temporary folder, for the targets whose code
// writes files (or opens "zemrak6.dat" by relative name).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zemrak_fuzz {

// "zemrak-<target>-fuzz-<pid>"; the name given first holds for the whole process.
inline const std::filesystem::path& ScratchFolder(const char* target) {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("zemrak-" + std::string(target) + "-fuzz-" + std::to_string(static_cast<long>(getpid())));
  return dir;
}

// Makes the scratch folder the current one for the whole run; it is removed at exit.
inline void WorkInScratchFolder(const char* target) {
  std::filesystem::create_directories(ScratchFolder(target));
  std::filesystem::current_path(ScratchFolder(target));
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(ScratchFolder(""), ignored);
  });
}

}  // namespace zemrak_fuzz
