#include "sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>
#endif

namespace zemrak {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

std::optional<X11Window> FindX11Window(SDL_Window* window) {
  if (!window) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}

[[noreturn]] int ConnectionBroken(Display*) {
  static const char kMessage[] = "zemrak: the connection to the display was lost\n";
  const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)written;
  ::_exit(1);
}
#endif

}  // namespace

void EndProgramWhenX11ConnectionBreaks() {
#if defined(SDL_VIDEO_DRIVER_X11)
  XSetIOErrorHandler(ConnectionBroken);
#endif
}

void SetX11LegacyTitle(SDL_Window* window, const std::string& utf8) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = FindX11Window(window);
  if (!x) return;
  const Atom utf8_string = XInternAtom(x->display, "UTF8_STRING", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  for (const Atom property : {XA_WM_NAME, XA_WM_ICON_NAME}) {
    XChangeProperty(x->display, x->window, property, utf8_string, 8, PropModeReplace, bytes,
                    static_cast<int>(utf8.size()));
  }
  XFlush(x->display);
#else
  (void)window;
  (void)utf8;
#endif
}

bool SetX11BackgroundPicture(SDL_Window* window, const SDL_Surface& surface) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = FindX11Window(window);
  if (!x || !surface.pixels) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x->display, x->window, &attributes) || !attributes.visual) {
    return false;
  }
  const SDL_PixelFormat& format = *surface.format;
  // The surface's words go to the server as they are: they must be the window's own pixels.
  if (surface.w != attributes.width || surface.h != attributes.height ||
      format.BytesPerPixel != 4 || format.Rmask != attributes.visual->red_mask ||
      format.Gmask != attributes.visual->green_mask ||
      format.Bmask != attributes.visual->blue_mask) {
    return false;
  }
  XImage* image =
      XCreateImage(x->display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                   0, static_cast<char*>(surface.pixels), static_cast<unsigned>(surface.w),
                   static_cast<unsigned>(surface.h), 32, surface.pitch);
  if (!image) return false;
  const Pixmap pixmap =
      XCreatePixmap(x->display, x->window, static_cast<unsigned>(surface.w),
                    static_cast<unsigned>(surface.h), static_cast<unsigned>(attributes.depth));
  const GC gc = XCreateGC(x->display, pixmap, 0, nullptr);
  XPutImage(x->display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(surface.w),
            static_cast<unsigned>(surface.h));
  XFreeGC(x->display, gc);
  image->data = nullptr;  // the surface's, not the image's to free
  XDestroyImage(image);
  XSetWindowBackgroundPixmap(x->display, x->window, pixmap);
  XFreePixmap(x->display, pixmap);  // the window holds the pixmap for as long as it uses it
  return true;
#else
  (void)window;
  (void)surface;
  return false;
#endif
}

void ClearX11BackgroundPicture(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = FindX11Window(window);
  if (!x) return;
  XSetWindowBackgroundPixmap(x->display, x->window, None);
  XFlush(x->display);
#else
  (void)window;
#endif
}

std::optional<bool> X11Fullscreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = FindX11Window(window);
  if (!x) return std::nullopt;
  const Atom state = XInternAtom(x->display, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(x->display, x->window, state, 0, 1024, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_ATOM && format == 32) {
      // Format 32 properties arrive as longs, whatever the size of the server's atoms.
      const auto* atoms = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        if (static_cast<Atom>(atoms[i]) == fullscreen) found = true;
      }
    }
    XFree(data);
  }
  return found;
#else
  (void)window;
  return std::nullopt;
#endif
}

bool SetX11Fullscreen(SDL_Window* window, bool fullscreen) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = FindX11Window(window);
  if (!x) return false;
  // The message the window manager takes: _NET_WM_STATE, remove (0) or add (1), the
  // state, no second state, from a normal application (1).
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = x->window;
  event.xclient.message_type = XInternAtom(x->display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = fullscreen ? 1 : 0;
  event.xclient.data.l[1] =
      static_cast<long>(XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[2] = 0;
  event.xclient.data.l[3] = 1;
  XSendEvent(x->display, DefaultRootWindow(x->display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(x->display);
  return true;
#else
  (void)window;
  (void)fullscreen;
  return false;
#endif
}

}  // namespace zemrak
