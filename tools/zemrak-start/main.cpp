// zemrak-start: starts the installed reader the way the applications menu does. The reader reads
// its data file from, and writes its exports and screenshots to, the folder it is started in; this
// starts it in a folder of its own, $XDG_DATA_HOME/zemrak/issue6 (~/.local/share/zemrak/issue6),
// made on the first start and holding links to the installed data file and music module, so that
// nothing is ever written into a system folder.
//
//   zemrak-start [READER-OPTION...]
//
// The options go to the reader unchanged; its exit code is this program's. A file of the folder
// that is not a link (a reader's own copy) is left as it is. A folder that cannot be made or
// entered exits with 1 and one line on standard error.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The installed issue's folder, relative to the folder of this program (set by the build).
#ifndef ZEMRAK_SHARE_FROM_BIN
#define ZEMRAK_SHARE_FROM_BIN "../share/zemrak"
#endif

constexpr const char* kIssueFiles[] = {"zemrak6.dat", "zemrak6.s3m"};

int Fail(const std::string& message) {
  std::cerr << "zemrak-start: " << message << "\n";
  return 1;
}

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; empty when neither is known.
fs::path DataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return fs::path(home) / ".local" / "share";
  return {};
}

// Makes `link` a symbolic link to `target` unless it is a file of the reader's own.
void Link(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(link, ec);
  if (fs::is_symlink(status)) {
    if (fs::read_symlink(link, ec) == target && !ec) return;
    fs::remove(link, ec);
  } else if (fs::exists(status)) {
    return;
  }
  fs::create_symlink(target, link, ec);
  if (ec)
    std::cerr << "zemrak-start: cannot link " << link.string() << ": " << ec.message() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Fail("cannot find where it is installed: " + ec.message());
  const fs::path bin = self.parent_path();
  const fs::path share = (bin / ZEMRAK_SHARE_FROM_BIN).lexically_normal();
  const fs::path reader = bin / "zemrak";

  const fs::path data_home = DataHome();
  if (data_home.empty()) return Fail("neither XDG_DATA_HOME nor HOME names a folder");
  const fs::path folder = data_home / "zemrak" / "issue6";
  fs::create_directories(folder, ec);
  if (ec) return Fail("cannot make " + folder.string() + ": " + ec.message());
  for (const char* name : kIssueFiles) Link(share / name, folder / name);
  if (::chdir(folder.c_str()) != 0) {
    return Fail("cannot enter " + folder.string() + ": " + std::strerror(errno));
  }

  std::vector<char*> arguments;
  std::string reader_name = reader.string();
  arguments.push_back(reader_name.data());
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  ::execv(reader_name.c_str(), arguments.data());
  return Fail("cannot start " + reader_name + ": " + std::strerror(errno));
}
