/*
 * Gives tests an X display of their own by running Xvfb, and a window manager on it when asked.
 * Start launches the server, learns its display number through a pipe and points the environment
 * at it; StartWindowManager comes after that, since its processes find the display through
 * DISPLAY. The destructor puts the environment back and stops both processes, also after a start
 * that failed halfway.
 */
#include "support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

// Last: the display library's macros (None, Status, ...) would clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zemrak::test_support {

namespace {

// Tries the folders in order and returns the first executable match. With "/usr/bin:/bin" the
// pieces are 0 to 8 and 9 to 13; the next start, 14, is past the size of 13 and ends the loop.
std::optional<std::string> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate =
        std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

// Whether a window manager has announced itself on the display (_NET_SUPPORTING_WM_CHECK). Asked
// in a child process, which ends without the leak check: the display library keeps allocations of
// its own until the process ends.
bool WindowManagerRuns() {
  // The child's exit status carries the answer: 0 for found. A child that crashes or cannot open
  // the display counts as not found.
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid > 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) ::_exit(1);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A property that is not set also answers Success, with no items, so the count has to be checked
  // too.
  const bool found =
      XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      count == 1;
  if (data) XFree(data);
  XCloseDisplay(display);
  ::_exit(found ? 0 : 1);
}

}  // namespace

std::optional<std::string> FindXvfb() { return FindOnPath("Xvfb"); }

std::optional<std::string> FindWindowManager() { return FindOnPath("openbox"); }

bool VirtualDisplay::StartWindowManager(const std::string& program) {
  window_manager_pid_ = ::fork();
  if (window_manager_pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(program.c_str(), program.c_str(), "--sm-disable", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (window_manager_pid_ < 0) return false;
  // The window manager needs time to announce itself: up to 200 tries with 25 ms between them,
  // about 5 seconds plus the checks. After a false answer the process id is kept, and the
  // destructor stops it.
  for (int i = 0; i < 200; ++i) {
    if (WindowManagerRuns()) return true;
    ::usleep(25000);
  }
  return false;
}

bool VirtualDisplay::Start(const std::string& xvfb) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  // The server inherits the write end of the pipe across exec and is told its number, so that it
  // can write the display it chose there.
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {xvfb,           "-displayfd", fd,    "-screen", "0",
                                   "1920x1080x24", "-nolisten",  "tcp", "-noreset"};
  // argv points into the strings of args, which must not change from here until execv.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    // The server goes when the test does, however the test ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(xvfb.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    return false;
  }
  // The server writes its number and a newline once it is ready: "99" and a newline become ":99"
  // below. The 20 seconds are allowed for each byte. A server that fails to start closes the pipe,
  // so read returns 0 and number stays empty.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, 20000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) return false;
  Remember("DISPLAY", ":" + number);
  Remember("SDL_VIDEODRIVER", "x11");
  Remember("SDL_AUDIODRIVER", "dummy");
  char config[] = "/tmp/zemrak-config-XXXXXX";
  if (::mkdtemp(config) == nullptr) return false;
  // Set only after the folder exists, since the destructor deletes whatever non-empty path is
  // here.
  config_home_ = config;
  Remember("XDG_CONFIG_HOME", config_home_);
  return true;
}

VirtualDisplay::~VirtualDisplay() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  // The window manager is a client of the server, so it is stopped and reaped first, before its
  // configuration folder and the display go.
  if (window_manager_pid_ > 0) {
    ::kill(window_manager_pid_, SIGTERM);
    ::waitpid(window_manager_pid_, nullptr, 0);
  }
  if (!config_home_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(config_home_, ec);
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

void VirtualDisplay::Remember(const std::string& name, const std::string& value) {
  const char* old = std::getenv(name.c_str());
  // An unset variable is saved as nullopt, apart from an empty one, so the destructor can remove
  // it again.
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace zemrak::test_support
