#include "sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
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
  // The surface's words go to the server as they are: they must be the window's own pixels. A
  // smaller picture would be tiled.
  if (surface.w < attributes.width || surface.h < attributes.height || format.BytesPerPixel != 4 ||
      format.Rmask != attributes.visual->red_mask ||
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

bool SetX11ScaledBackground(SDL_Window* window, const std::uint32_t* screen_pixels, int factor,
                            int left, int top, int width, int height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = FindX11Window(window);
  if (!x || factor < 1) return false;
  int event_base = 0, error_base = 0;
  if (!XRenderQueryExtension(x->display, &event_base, &error_base)) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(x->display, x->window, &attributes) || !attributes.visual ||
      attributes.depth < 24 || width < 1 || height < 1) {
    return false;
  }
  XRenderPictFormat* format = XRenderFindVisualFormat(x->display, attributes.visual);
  if (!format) return false;
  constexpr unsigned kWidth = 640, kHeight = 480;
  XImage* image = XCreateImage(x->display, attributes.visual,
                               static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<std::uint32_t*>(screen_pixels)),
                               kWidth, kHeight, 32, kWidth * 4);
  if (!image) return false;
  const auto depth = static_cast<unsigned>(attributes.depth);
  const Pixmap screen = XCreatePixmap(x->display, x->window, kWidth, kHeight, depth);
  const Pixmap background = XCreatePixmap(x->display, x->window, static_cast<unsigned>(width),
                                          static_cast<unsigned>(height), depth);
  const GC gc = XCreateGC(x->display, background, 0, nullptr);
  XPutImage(x->display, screen, gc, image, 0, 0, 0, 0, kWidth, kHeight);
  image->data = nullptr;  // the caller's, not the image's to free
  XDestroyImage(image);
  XSetForeground(x->display, gc, 0);
  XFillRectangle(x->display, background, gc, 0, 0, static_cast<unsigned>(width),
                 static_cast<unsigned>(height));
  XFreeGC(x->display, gc);
  const Picture from = XRenderCreatePicture(x->display, screen, format, 0, nullptr);
  const Picture to = XRenderCreatePicture(x->display, background, format, 0, nullptr);
  // Each window pixel takes the screen pixel its centre lies in: every screen pixel becomes a
  // square of factor x factor window pixels, as the presents draw it.
  XTransform scale{};
  scale.matrix[0][0] = XDoubleToFixed(1.0 / factor);
  scale.matrix[1][1] = XDoubleToFixed(1.0 / factor);
  scale.matrix[2][2] = XDoubleToFixed(1.0);
  XRenderSetPictureTransform(x->display, from, &scale);
  XRenderSetPictureFilter(x->display, from, FilterNearest, nullptr, 0);
  XRenderComposite(x->display, PictOpSrc, from, None, to, 0, 0, 0, 0, left, top,
                   kWidth * static_cast<unsigned>(factor), kHeight * static_cast<unsigned>(factor));
  XRenderFreePicture(x->display, from);
  XRenderFreePicture(x->display, to);
  XFreePixmap(x->display, screen);
  XSetWindowBackgroundPixmap(x->display, x->window, background);
  XFreePixmap(x->display, background);  // the window holds it for as long as it uses it
  return true;
#else
  (void)window;
  (void)screen_pixels;
  (void)factor;
  (void)left;
  (void)top;
  (void)width;
  (void)height;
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

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The atoms of a window's property of type ATOM (empty when it has none).
std::vector<Atom> AtomsOf(Display* display, Window window, Atom property) {
  std::vector<Atom> atoms;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_ATOM && format == 32) {
      // Format 32 properties arrive as longs, whatever the size of the server's atoms.
      const auto* values = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i < count; ++i) atoms.push_back(static_cast<Atom>(values[i]));
    }
    XFree(data);
  }
  return atoms;
}

// The window a window property names (0 when it names none).
Window WindowOf(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32 && count == 1) {
      named = static_cast<Window>(*reinterpret_cast<const long*>(data));
    }
    XFree(data);
  }
  return named;
}

// Whether a window manager runs that makes windows full screen: the root names its check window,
// which names itself (a window manager that has gone leaves a name that no longer answers so),
// and the root lists the full-screen state among what the window manager supports.
bool FullscreenWindowManagerRuns(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window manager = WindowOf(display, root, check);
  if (manager == 0) return false;
  // A check window that has gone is an error the library's handler would report.
  XSync(display, False);
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Window named = WindowOf(display, manager, check);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (named != manager) return false;
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  const std::vector<Atom> supported =
      AtomsOf(display, root, XInternAtom(display, "_NET_SUPPORTED", False));
  return std::find(supported.begin(), supported.end(), fullscreen) != supported.end();
}

}  // namespace
#endif

bool SetX11FullscreenBeforeMapping(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = FindX11Window(window);
  if (!x || !FullscreenWindowManagerRuns(x->display)) return false;
  // Before the window is first mapped the client sets the state itself; the window manager reads
  // it when it takes the window on.
  const Atom state = XInternAtom(x->display, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False);
  std::vector<Atom> atoms = AtomsOf(x->display, x->window, state);
  if (std::find(atoms.begin(), atoms.end(), fullscreen) == atoms.end()) atoms.push_back(fullscreen);
  std::vector<long> values(atoms.begin(), atoms.end());
  XChangeProperty(x->display, x->window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()),
                  static_cast<int>(values.size()));
  XFlush(x->display);
  return true;
#else
  (void)window;
  return false;
#endif
}

std::optional<bool> X11Fullscreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const auto x = FindX11Window(window);
  if (!x) return std::nullopt;
  const Atom state = XInternAtom(x->display, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(x->display, "_NET_WM_STATE_FULLSCREEN", False);
  const std::vector<Atom> atoms = AtomsOf(x->display, x->window, state);
  return std::find(atoms.begin(), atoms.end(), fullscreen) != atoms.end();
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
