// zemrak-make SOURCE_DIR -o OUT_DIR: builds an issue's data file (and its music) from the
// sources described in docs/issue-sources.md. A mistake in the sources is reported as
// "file:line: message", the form editors and build tools read, and leaves OUT_DIR as it was.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "format/file_names.h"
#include "issue_build/issue_compiler.h"
#include "issue_build/link_memory_check.h"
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

// The temporary file being written, removed by the handler of SIGINT and SIGTERM so that an
// interrupted build leaves neither half a file nor its temporary.
char g_temporary[4096] = "";

extern "C" void RemoveTemporaryAndEnd(int signal_number) {
  if (g_temporary[0] != '\0') ::unlink(g_temporary);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Writes through a temporary file in the same folder, renamed into place once it is whole, so a
// file is either whole or not there.
void WriteWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  const fs::path temporary = path.string() + ".part";
  const auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    g_temporary[0] = '\0';
    throw std::runtime_error("cannot write " + path.string() + ": " + reason);
  };
  if (temporary.native().size() < sizeof g_temporary) {
    std::memcpy(g_temporary, temporary.c_str(), temporary.native().size() + 1);
  }
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) fail(std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) fail(std::strerror(errno));
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) fail(error.message());
  g_temporary[0] = '\0';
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
  std::error_code error;
  if (fs::exists(out_dir, error) && !fs::is_directory(out_dir, error)) {
    std::cerr << zemrak::ToolMessage(kTool, out_dir.string() + " is a file, not a folder") << "\n";
    return 1;
  }
  std::signal(SIGINT, RemoveTemporaryAndEnd);
  std::signal(SIGTERM, RemoveTemporaryAndEnd);
  try {
    const zemrak::CompiledIssue issue = zemrak::CompileIssue(source);
    for (const zemrak::SourceWarning& w : issue.Warnings) {
      std::cerr << zemrak::SourceError::Format(
                       (fs::path(source) / w.File).lexically_normal().string(), w.Line,
                       "warning: " + w.Message)
                << "\n";
    }
    // What builds but will not open where the reader's memory runs out.
    for (const zemrak::LinkMemoryWarning& w : zemrak::CheckLinkMemory(issue.DataFile)) {
      std::cerr << zemrak::ToolMessage(kTool, "warning: " + w.Message) << "\n";
    }
    fs::create_directories(out_dir, error);
    if (error) {
      std::cerr << zemrak::ToolMessage(kTool, "cannot create " + out_dir.string() + ": " +
                                                  error.message())
                << "\n";
      return 1;
    }
    WriteWhole(out_dir / zemrak::kDataFileName, issue.DataFile);
    if (issue.Music) {
      WriteWhole(out_dir / zemrak::kMusicFileName, *issue.Music);
    } else {
      fs::remove(out_dir / zemrak::kMusicFileName, error);  // not left over from other sources
      if (error) {
        throw std::runtime_error("cannot remove " + (out_dir / zemrak::kMusicFileName).string() +
                                 ": " + error.message());
      }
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
