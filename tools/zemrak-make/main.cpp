// zemrak-make SOURCE_DIR -o OUT_DIR: builds an issue's data file (and its music) from the
// sources described in docs/issue-sources.md. A mistake in the sources is reported as
// "file:line: message", the form editors and build tools read, and leaves OUT_DIR as it was.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "format/file_names.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/source_error.h"

namespace fs = std::filesystem;

namespace {

constexpr zemrak::ToolInfo kTool{
    "zemrak-make", "usage: zemrak-make SOURCE_DIR -o OUT_DIR\n",
    "Builds an issue from its sources (docs/issue-sources.md): OUT_DIR/zemrak6.dat and, when the\n"
    "sources name a module, OUT_DIR/zemrak6.s3m. Each mistake in the sources is reported as\n"
    "'file:line: message', exit status 1, and nothing is written then.\n"
    "\n"
    "  -o, --output OUT_DIR   the folder to write into (made when missing)\n"
    "  --help                 this text\n"
    "  --version              the version\n"
    "\n"
    "Options may stand before or after SOURCE_DIR. Exit status 2 for a command line it cannot "
    "run.\n"};

constexpr zemrak::OptionRule kOptions[] = {{"--output", "-o", true}};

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

int Run(const zemrak::CommandLine& line) {
  if (line.Operands.empty()) throw zemrak::UsageError("no source folder given");
  if (line.Operands.size() > 1) {
    throw zemrak::UsageError("more than one source folder: '" + line.Operands[1] + "'");
  }
  if (!line.Has("--output")) throw zemrak::UsageError("no output folder given (-o OUT_DIR)");
  if (line.Count("--output") > 1) throw zemrak::UsageError("-o given twice");
  const std::string& source = line.Operands[0];
  const fs::path out_dir = *line.Value("--output");
  try {
    const zemrak::CompiledIssue issue = zemrak::CompileIssue(source);
    for (const zemrak::SourceWarning& w : issue.Warnings) {
      std::cerr << zemrak::SourceError::Format(
                       (fs::path(source) / w.File).lexically_normal().string(), w.Line,
                       "warning: " + w.Message)
                << "\n";
    }
    fs::create_directories(out_dir);
    WriteWhole(out_dir / zemrak::kDataFileName, issue.DataFile);
    if (issue.Music) {
      WriteWhole(out_dir / zemrak::kMusicFileName, *issue.Music);
    } else {
      fs::remove(out_dir / zemrak::kMusicFileName);  // not left over from other sources
    }
  } catch (const zemrak::SourceError& e) {
    std::cerr << zemrak::SourceError::Format(
                     (fs::path(source) / e.File()).lexically_normal().string(), e.Line(),
                     e.Message())
              << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return zemrak::RunTool(kTool, argc, argv, kOptions, Run); }
