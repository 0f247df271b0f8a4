#include "platform/sdl/x11_frame.h"

#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Last: the X headers define macros (None, Bool, Status) that other headers
// use as names.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on

namespace vm {

namespace {

using Clock = std::chrono::steady_clock;

// A busy window manager answers within this, one that did not understand
// never does: only then does the start wait this long.
constexpr auto kAnswerWait = std::chrono::seconds(2);

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// A window named in a property may be gone (its manager ended); the error
// that asking it brings is that answer, not a reason to end the program.
int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// The values of property `name` of `w`, of format 32 and type `type`.
std::vector<long> longs(Display* d, Window w, Atom name, Atom type, long most) {
  Atom actual = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(d, w, name, 0, most, False, type, &actual, &format, &items, &after,
                         &data) == Success &&
      data && actual == type && format == 32) {
    const auto* v = reinterpret_cast<const long*>(data);
    values.assign(v, v + items);
  }
  if (data) XFree(data);
  return values;
}

// The window manager's own window, as it names it, or 0 when none runs that
// says so.
Window managerWindow(Display* d, Window root) {
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const std::vector<long> named = longs(d, root, check, XA_WINDOW, 1);
  if (named.size() != 1) return 0;
  const auto w = static_cast<Window>(named[0]);
  // A manager that ended leaves the root's property behind, not its window.
  const std::vector<long> itself = longs(d, w, check, XA_WINDOW, 1);
  return itself.size() == 1 && static_cast<Window>(itself[0]) == w ? w : 0;
}

bool managerKnows(Display* d, Window root, const char* what) {
  const Atom wanted = XInternAtom(d, what, False);
  for (long a : longs(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 4096))
    if (static_cast<Atom>(a) == wanted) return true;
  return false;
}

std::optional<Decorations> ask(Display* d, int width, int height) {
  const Window root = DefaultRootWindow(d);
  if (!managerWindow(d, root)) {
    // A manager of before the common hints still holds the manager selection.
    const std::string selection = "WM_S" + std::to_string(DefaultScreen(d));
    if (XGetSelectionOwner(d, XInternAtom(d, selection.c_str(), False)) != 0) return std::nullopt;
    return Decorations{};
  }
  if (!managerKnows(d, root, "_NET_REQUEST_FRAME_EXTENTS")) return std::nullopt;
  // A window like the game's, never shown: the manager frames it in thought
  // and writes the frame into its property.
  const Window w = XCreateSimpleWindow(d, root, 0, 0, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), 0, 0, 0);
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  XSelectInput(d, w, PropertyChangeMask);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = w;
  request.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(d);
  std::optional<Decorations> frame;
  const auto end = Clock::now() + kAnswerWait;
  while (!frame) {
    while (!frame && XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type != PropertyNotify || ev.xproperty.window != w || ev.xproperty.atom != extents ||
          ev.xproperty.state != PropertyNewValue)
        continue;
      // left, right, top, bottom
      const std::vector<long> v = longs(d, w, extents, XA_CARDINAL, 4);
      if (v.size() == 4 && v[0] >= 0 && v[1] >= 0 && v[2] >= 0 && v[3] >= 0)
        frame = Decorations{static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                            static_cast<int>(v[3])};
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (frame || left.count() <= 0) break;
    // Asleep until the display has news.
    pollfd connection{ConnectionNumber(d), POLLIN, 0};
    ::poll(&connection, 1, static_cast<int>(left.count()) + 1);
  }
  XDestroyWindow(d, w);
  XSync(d, False);
  return frame;
}

}  // namespace

std::optional<Decorations> askFrameBeforeShowing(int width, int height) {
  std::unique_ptr<Display, DisplayCloser> d(XOpenDisplay(nullptr));
  if (!d) return std::nullopt;
  // The handler is the whole process's: it is put back before anything else
  // talks to a display.
  const auto previous = XSetErrorHandler(ignoreErrors);
  const std::optional<Decorations> frame = ask(d.get(), width, height);
  XSync(d.get(), False);
  XSetErrorHandler(previous);
  return frame;
}

}  // namespace vm
