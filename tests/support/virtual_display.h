// An X server without a screen (Xvfb) for the tests and benchmarks that open a real window.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zemrak::test_support {

// The Xvfb program on PATH, if it is installed.
std::optional<std::string> FindXvfb();

// The window manager program (openbox) on PATH, if it is installed.
std::optional<std::string> FindWindowManager();

// An Xvfb server on a display number it picks itself (-displayfd), so that runs in parallel never
// meet; DISPLAY points at it while it runs, the desktop library uses X11 and no audio, and
// XDG_CONFIG_HOME is a fresh folder of its own, so that no window settings come from the user's
// or go to them.
class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay();

  bool Start(const std::string& xvfb);
  // Starts a window manager on the display and waits until it has taken over; false when it
  // cannot.
  bool StartWindowManager(const std::string& program);
  const std::string& ConfigHome() const { return config_home_; }
  // The X server's process, for a benchmark that counts its CPU time; -1 before Start.
  pid_t ServerPid() const { return pid_; }

 private:
  void Remember(const std::string& name, const std::string& value);

  pid_t pid_ = -1;
  pid_t window_manager_pid_ = -1;
  std::string config_home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace zemrak::test_support
