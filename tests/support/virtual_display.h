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

// An Xvfb server on a display number it picks itself (-displayfd), so that runs in parallel never
// meet; DISPLAY points at it while it runs, and the desktop library uses X11 and no audio.
class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay();

  bool Start(const std::string& xvfb);

 private:
  void Remember(const std::string& name, const std::string& value);

  pid_t pid_ = -1;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace zemrak::test_support
