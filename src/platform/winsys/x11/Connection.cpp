// Opening the display, the error handlers, atoms and extension queries.
#include "platform/winsys/x11/Connection.h"

#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace win::x11 {
namespace {

// The innermost live trap; errors go to it instead of being reported.
ErrorTrap* g_trap = nullptr;
bool g_trapHit = false;

int OnXError(Display* display, XErrorEvent* e) {
  if (g_trap) {
    g_trapHit = true;
    return 0;
  }
  // A window of ours or of another client vanished between our request and
  // the server's handling of it: nothing to report.
  if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  char text[256] = {};
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X error: %s (request %d.%d, resource 0x%lx)\n", program_invocation_short_name, text,
               e->request_code, e->minor_code, e->resourceid);
  return 0;
}

// Xlib calls this when the connection breaks and ends the program if it
// returns; we end it ourselves, without running destructors that would talk to
// the dead connection.
int OnXIoError(Display*) {
  std::fprintf(stderr, "%s: the connection to the X display was lost; ending.\n", program_invocation_short_name);
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

ErrorTrap::ErrorTrap(Display* display) : m_display(display), m_outer(g_trap) {
  XSync(m_display, False);
  g_trap = this;
  g_trapHit = false;
}

ErrorTrap::~ErrorTrap() {
  XSync(m_display, False);
  g_trap = m_outer;
  g_trapHit = false;
}

bool ErrorTrap::Failed() {
  XSync(m_display, False);
  return g_trapHit;
}

std::unique_ptr<Connection> Connection::Open(const char* name) {
  // Messages may be posted to windows of other processes from any thread.
  static const bool threads = XInitThreads() != 0;
  (void)threads;
  DisplayPtr d(XOpenDisplay(name));
  if (!d) return nullptr;
  XSetErrorHandler(&OnXError);
  XSetIOErrorHandler(&OnXIoError);
  return std::unique_ptr<Connection>(new Connection(std::move(d)));
}

Connection::Connection(DisplayPtr opened)
    : m_display(std::move(opened)),
      m_screen(DefaultScreen(m_display.get())),
      m_root(RootWindow(m_display.get(), m_screen)) {
  const std::string cmName = "_NET_WM_CM_S" + std::to_string(m_screen);
  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_STATE",
                         "WM_CHANGE_STATE",
                         "WM_CLIENT_MACHINE",
                         "UTF8_STRING",
                         "_NET_WM_NAME",
                         "_NET_WM_PID",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_SKIP_TASKBAR",
                         "_NET_WM_STATE_SKIP_PAGER",
                         "_NET_WM_STATE_ABOVE",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_UTILITY",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_WM_WINDOW_OPACITY",
                         "_NET_SUPPORTED",
                         "_NET_WM_MOVERESIZE",
                         "_NET_WORKAREA",
                         "_NET_CURRENT_DESKTOP",
                         "_MOTIF_WM_HINTS",
                         "_VORLANE_MESSAGE",
                         "_NET_ACTIVE_WINDOW",
                         "_NET_RESTACK_WINDOW",
                         "_NET_WM_STATE_HIDDEN",
                         "_NET_WM_USER_TIME",
                         "_NET_SUPPORTING_WM_CHECK",
                         "_VORLANE_TIME",
                         cmName.c_str()};
  constexpr int n = sizeof names / sizeof names[0];
  static_assert(sizeof(Atoms) == n * sizeof(Atom));
  Atom got[n];
  XInternAtoms(display(), const_cast<char**>(names), n, False, got);
  Atom* out = &m_atoms.wmProtocols;
  for (int i = 0; i < n; ++i) out[i] = got[i];
  // Holding a key must not look like repeated presses and releases.
  XkbSetDetectableAutoRepeat(display(), True, nullptr);
  QueryExtensions();
  FindArgbVisual();
}

void Connection::QueryExtensions() {
  int event = 0, error = 0;
  m_shape = XShapeQueryExtension(display(), &event, &error);
  int major = 0, minor = 0;
  if (m_shape && XShapeQueryVersion(display(), &major, &minor)) m_inputShape = major > 1 || (major == 1 && minor >= 1);
  m_shm = XShmQueryExtension(display());
  if (const char* off = std::getenv("VORLANE_X11_NO_SHM"); off && *off && *off != '0') m_shm = false;
  m_randr = XRRQueryExtension(display(), &m_randrEvent, &error);
}

void Connection::FindArgbVisual() {
  XVisualInfo want{};
  want.screen = m_screen;
  want.depth = 32;
  want.c_class = TrueColor;
  int count = 0;
  XMemory<XVisualInfo> list(
      XGetVisualInfo(display(), VisualScreenMask | VisualDepthMask | VisualClassMask, &want, &count));
  for (int i = 0; i < count; ++i) {
    const XVisualInfo& v = list.get()[i];
    // Alpha in the top byte, colours where our pixels keep them.
    if (v.red_mask == 0xFF0000 && v.green_mask == 0xFF00 && v.blue_mask == 0xFF) {
      m_argbVisual = v.visual;
      break;
    }
  }
}

bool Connection::WindowManagerSupports(Atom atom) const {
  for (long a : ReadCardinals(m_root, m_atoms.netSupported, XA_ATOM)) {
    if (Atom(a) == atom) return true;
  }
  return false;
}

namespace {

// A window property as the server holds it, when it has the type and format
// asked for (nothing otherwise); `count` items of that format.
XMemory<unsigned char> ReadProperty(Display* d, ::Window w, Atom property, Atom type, int wantFormat,
                                    unsigned long& count) {
  Atom actual = None;
  int format = 0;
  unsigned long after = 0;
  unsigned char* raw = nullptr;
  count = 0;
  ErrorTrap trap(d);
  int status = XGetWindowProperty(d, w, property, 0, 4096, False, type, &actual, &format, &count, &after, &raw);
  XMemory<unsigned char> data(raw);
  if (status != Success || !data || format != wantFormat || actual != type) return {};
  return data;
}

}  // namespace

std::string Connection::ReadString(::Window w, Atom property, Atom type) const {
  unsigned long count = 0;
  XMemory<unsigned char> data = ReadProperty(display(), w, property, type, 8, count);
  if (!data) return {};
  return std::string(reinterpret_cast<const char*>(data.get()), count);
}

std::vector<long> Connection::ReadCardinals(::Window w, Atom property, Atom type) const {
  unsigned long count = 0;
  XMemory<unsigned char> data = ReadProperty(display(), w, property, type, 32, count);
  if (!data) return {};
  // Format 32 properties arrive as an array of long, whatever its width.
  const long* v = reinterpret_cast<const long*>(data.get());
  return std::vector<long>(v, v + count);
}

void Connection::WriteTitle(::Window w, const std::string& utf8) const {
  XChangeProperty(display(), w, m_atoms.netWmName, m_atoms.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
  std::string copy = utf8;
  char* list[] = {copy.data()};
  XTextProperty text{};
  if (Xutf8TextListToTextProperty(display(), list, 1, XStdICCTextStyle, &text) >= Success) {
    XMemory<unsigned char> value(text.value);
    XSetWMName(display(), w, &text);
  }
}

Time Connection::ServerTime(::Window w) const {
  // Every property change carries the server's time; appending nothing
  // changes nothing else. Only that one notification is taken from the queue.
  XChangeProperty(display(), w, m_atoms.vorlaneTime, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
  struct Wanted {
    ::Window window;
    Atom atom;
  } wanted{w, m_atoms.vorlaneTime};
  auto matches = [](Display*, XEvent* e, XPointer arg) -> Bool {
    auto* want = reinterpret_cast<Wanted*>(arg);
    return e->type == PropertyNotify && e->xproperty.window == want->window && e->xproperty.atom == want->atom;
  };
  XEvent e;
  XIfEvent(display(), &e, matches, reinterpret_cast<XPointer>(&wanted));
  return e.xproperty.time;
}

}  // namespace win::x11
