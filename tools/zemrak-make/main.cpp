// zemrak-make SOURCE_DIR -o OUT_DIR: builds an issue's data file (and its music) from the
// sources described in docs/issue-sources.md. A mistake in the sources is reported as
// "file:line: message" and leaves OUT_DIR as it was.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "format/file_names.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/source_error.h"
#include "storage/data_file.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] = "usage: zemrak-make SOURCE_DIR -o OUT_DIR\n";

// Writes through a temporary file in the same folder, so a file is either whole or not there.
void WriteWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  const fs::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      fs::remove(temporary);
      throw std::runtime_error("cannot write " + path.string());
    }
  }
  fs::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string source, out_dir;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size()) {
      out_dir = args[++i];
    } else if (args[i] == "-h" || args[i] == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (source.empty() && !args[i].starts_with("-")) {
      source = args[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (source.empty() || out_dir.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    const zemrak::CompiledIssue issue = zemrak::CompileIssue(source);
    fs::create_directories(out_dir);
    WriteWhole(fs::path(out_dir) / zemrak::kDataFileName, issue.DataFile);
    if (issue.Music) {
      WriteWhole(fs::path(out_dir) / zemrak::kMusicFileName, *issue.Music);
    } else {
      fs::remove(fs::path(out_dir) / zemrak::kMusicFileName);  // not left over from other sources
    }
  } catch (const zemrak::SourceError& e) {
    std::cerr << zemrak::SourceError::Format(
                     (fs::path(source) / e.File()).lexically_normal().string(), e.Line(),
                     e.Message())
              << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "zemrak-make: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
