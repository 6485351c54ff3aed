// Fuzz target of the extract (zemrak-dump --extract): any bytes as a whole data file, written out
// as issue sources into a scratch folder of this process that is emptied after every input. A
// file that is no data file at all is refused with std::runtime_error.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "issue_build/issue_extract.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& dir = zemrak_fuzz::ScratchFolder("extract");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // An input ending in "M" has its first quarter written as the music too.
  std::optional<std::vector<std::uint8_t>> music;
  if (size > 0 && data[size - 1] == 'M') music = std::vector<std::uint8_t>(data, data + size / 4);
  try {
    const auto warnings =
        zemrak::ExtractIssue(std::span<const std::uint8_t>(data, size), music, dir);
    volatile std::size_t sink = warnings.size();
    (void)sink;
  } catch (const std::runtime_error&) {
  }
  std::filesystem::remove_all(dir);
  return 0;
}
