#include "support/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace zemrak::test_support {
namespace {

Window Find(Display* display, Window window, const std::string& title) {
  if (TitleOf(display, window) == title) return window;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) found = Find(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// Windows come and go while the tree is walked (the program makes helper windows of its own): a
// request about one that has gone is no error of the test's.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

Display* Open() {
  XSetErrorHandler(IgnoreError);
  return XOpenDisplay(nullptr);
}

// Runs `action` in a child process that leaves without the exit handlers: the X library keeps
// allocations of its own until the process ends, which the leak check would report.
bool InChild(const std::function<bool()>& action) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) _exit(action() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string TitleOf(Display* display, unsigned long window) {
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  return title;
}

bool WaitForWindow(const std::string& title, int timeout_ms) {
  return InChild([&] {
    Display* display = Open();
    if (!display) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      // Found and shown: the program makes its window hidden and shows it with its first frame.
      const Window window = Find(display, DefaultRootWindow(display), title);
      XWindowAttributes attributes;
      if (window && XGetWindowAttributes(display, window, &attributes) &&
          attributes.map_state == IsViewable) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  });
}

bool CloseWindow(const std::string& title) {
  return InChild([&] {
    Display* display = Open();
    if (!display) return false;
    const Window window = Find(display, DefaultRootWindow(display), title);
    if (!window) return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XSync(display, False);
    return true;
  });
}

}  // namespace zemrak::test_support
