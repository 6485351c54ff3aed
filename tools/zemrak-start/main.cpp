// zemrak-start: starts the installed reader the way the applications menu does. The reader reads
// its data file from the folder it is started in; this starts it in a folder of its own,
// $XDG_DATA_HOME/zemrak/issue6 (~/.local/share/zemrak/issue6), made on the first start and
// holding links to the installed data file and music module, so that nothing is ever written
// into a system folder. Screenshots go to the desktop's pictures folder and exported articles to
// its documents folder (xdg-user-dirs), each into a folder "Земрак" there, made when the first
// file goes into it.
//
//   zemrak-start [READER-OPTION...]
//   zemrak-start --help
//
// The options go to the reader unchanged; its exit code is this program's. A file of the folder
// that is not a link (a reader's own copy) is left as it is. A folder that cannot be made or
// entered exits with 1 and one line on standard error.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The installed issue's folder, relative to the folder of this program (set by the build).
#ifndef ZEMRAK_SHARE_FROM_BIN
#define ZEMRAK_SHARE_FROM_BIN "../share/zemrak"
#endif

constexpr const char* kIssueFiles[] = {"zemrak6.dat", "zemrak6.s3m"};

constexpr char kHelp[] =
    "usage: zemrak-start [READER-OPTION...]\n"
    "       zemrak-start --help\n"
    "Starts the installed reader zemrak in its own folder, ~/.local/share/zemrak/issue6, with\n"
    "links to the installed issue; screenshots go to the pictures folder and exported articles\n"
    "to the documents folder, each into a folder \"Земрак\". The options go to the reader:\n"
    "  /NoMusic     no background music\n"
    "  /SetupMidas  the sound set-up screen before the music starts\n"
    "  --version    the reader's version\n";

// The folder the reader writes into from the menu, in a folder named after the magazine.
constexpr char kOutputFolderName[] = "Земрак";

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

// Unquotes a value of user-dirs.dirs: "$HOME/Pictures" or "/abs/path"; empty when it is neither.
std::string UserDirValue(std::string value, const fs::path& home) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
  value = value.substr(1, value.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      out += value[++i];
    } else {
      out += value[i];
    }
  }
  if (out.rfind("$HOME", 0) == 0 && (out.size() == 5 || out[5] == '/')) {
    return home.string() + out.substr(5);
  }
  if (!out.empty() && out[0] == '/') return out;
  return {};
}

// The desktop's folder of that kind ("PICTURES", "DOCUMENTS") as xdg-user-dirs keeps it in
// $XDG_CONFIG_HOME/user-dirs.dirs; the variable of that name, else the home folder, where the
// file names none.
fs::path UserDir(const std::string& kind, const fs::path& home) {
  const std::string variable = "XDG_" + kind + "_DIR";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path config_home = config && config[0] == '/' ? fs::path(config) : home / ".config";
  std::ifstream in(config_home / "user-dirs.dirs");
  std::string line, found;
  while (std::getline(in, line)) {
    if (line.rfind(variable + "=", 0) != 0) continue;
    found = UserDirValue(line.substr(variable.size() + 1), home);
  }
  if (!found.empty()) return found;
  if (const char* named = std::getenv(variable.c_str()); named && named[0] == '/') return named;
  return home;
}

// Names the reader's output folder of that kind unless the user named one already.
void NameOutputFolder(const char* reader_variable, const std::string& kind, const fs::path& home) {
  const char* named = std::getenv(reader_variable);
  if (named && named[0] != '\0') return;
  ::setenv(reader_variable, (UserDir(kind, home) / kOutputFolderName).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Asked for the version, the reader answers it without a folder.
  bool version = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help") {
      std::cout << kHelp;
      std::cout.flush();
      return std::cout ? 0 : 1;
    }
    if (std::string_view(argv[i]) == "--version") version = true;
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Fail("cannot find where it is installed: " + ec.message());
  const fs::path bin = self.parent_path();
  const fs::path share = (bin / ZEMRAK_SHARE_FROM_BIN).lexically_normal();
  const fs::path reader = bin / "zemrak";
  std::vector<char*> arguments;
  std::string reader_name = reader.string();
  arguments.push_back(reader_name.data());
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  if (version) {
    ::execv(reader_name.c_str(), arguments.data());
    return Fail("cannot start " + reader_name + ": " + std::strerror(errno));
  }

  const fs::path data_home = DataHome();
  if (data_home.empty()) return Fail("neither XDG_DATA_HOME nor HOME names a folder");
  const fs::path folder = data_home / "zemrak" / "issue6";
  fs::create_directories(folder, ec);
  if (ec) return Fail("cannot make " + folder.string() + ": " + ec.message());
  for (const char* name : kIssueFiles) Link(share / name, folder / name);
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    NameOutputFolder("ZEMRAK_SCREENSHOT_DIR", "PICTURES", home);
    NameOutputFolder("ZEMRAK_EXPORT_DIR", "DOCUMENTS", home);
  }
  if (::chdir(folder.c_str()) != 0) {
    return Fail("cannot enter " + folder.string() + ": " + std::strerror(errno));
  }

  ::execv(reader_name.c_str(), arguments.data());
  return Fail("cannot start " + reader_name + ": " + std::strerror(errno));
}
