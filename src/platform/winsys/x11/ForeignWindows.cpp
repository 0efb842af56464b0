// Other clients' windows on the display: found by WM_CLASS class and
// _NET_WM_NAME (or WM_NAME), and sent our own client message that carries a
// window message across processes.
#include "platform/base/Strings.h"
#include "platform/winsys/x11/X11Backend.h"
#include "platform/winsys/x11/XResources.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <optional>

namespace win::x11 {
namespace {

bool NamesMatch(const char16_t* wanted, const std::string& actualUtf8) {
  return !wanted || ToUtf8(wanted) == actualUtf8;
}

class X11ForeignWindows final : public ForeignWindows {
 public:
  explicit X11ForeignWindows(X11Backend& backend) : m_backend(backend), m_conn(backend.connection()) {}
  HWND Find(const char16_t* className, const char16_t* caption) override;
  bool Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  // Top-level windows, top first: children of the root, and one level down
  // inside a window manager's frame.
  std::vector<::Window> TopLevelsTopFirst() const;
  // Its WM_CLASS class; nothing when it has no class hint.
  std::optional<std::string> ClassOf(::Window w) const;

  X11Backend& m_backend;
  Connection& m_conn;
};

std::vector<::Window> X11ForeignWindows::TopLevelsTopFirst() const {
  Display* d = m_conn.display();
  std::vector<::Window> found;
  ErrorTrap trap(d);
  ::Window rootRet = None, parent = None;
  ::Window* rawChildren = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, m_conn.root(), &rootRet, &parent, &rawChildren, &count)) return found;
  XMemory<::Window> children(rawChildren);
  for (unsigned i = count; i-- > 0;) {
    found.push_back(children.get()[i]);
    ::Window* rawInner = nullptr;
    unsigned innerCount = 0;
    if (!XQueryTree(d, children.get()[i], &rootRet, &parent, &rawInner, &innerCount)) continue;
    XMemory<::Window> inner(rawInner);
    for (unsigned j = innerCount; j-- > 0;) found.push_back(inner.get()[j]);
  }
  return found;
}

std::optional<std::string> X11ForeignWindows::ClassOf(::Window w) const {
  ErrorTrap trap(m_conn.display());
  XClassHint hint{};
  if (!XGetClassHint(m_conn.display(), w, &hint)) return std::nullopt;
  XMemory<char> name(hint.res_name), cls(hint.res_class);
  return cls ? std::string(cls.get()) : std::string();
}

HWND X11ForeignWindows::Find(const char16_t* className, const char16_t* caption) {
  const Atoms& at = m_conn.atoms();
  for (::Window w : TopLevelsTopFirst()) {
    if (m_backend.IsOwnWindow(w)) continue;  // our own windows were looked at already
    std::optional<std::string> cls = ClassOf(w);
    if (!cls || !NamesMatch(className, *cls)) continue;
    std::string name = m_conn.ReadString(w, at.netWmName, at.utf8String);
    if (name.empty()) name = m_conn.ReadString(w, XA_WM_NAME, XA_STRING);
    if (!NamesMatch(caption, name)) continue;
    // X window ids fit in 29 bits; the window system's own handles are far
    // below the ids any client is given.
    return HWND(w);
  }
  return 0;
}

bool X11ForeignWindows::Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!hwnd || (hwnd.Id() & 0xE0000000u)) return false;
  Display* d = m_conn.display();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = ::Window(hwnd.Id());
  e.xclient.message_type = m_conn.atoms().vorlaneMessage;
  e.xclient.format = 32;
  // Each value travels as two 32-bit halves.
  auto wide = std::uint64_t(wp), lwide = std::uint64_t(lp);
  e.xclient.data.l[0] = long(msg);
  e.xclient.data.l[1] = long(wide & 0xFFFFFFFFu);
  e.xclient.data.l[2] = long(wide >> 32);
  e.xclient.data.l[3] = long(lwide & 0xFFFFFFFFu);
  e.xclient.data.l[4] = long(lwide >> 32);
  ErrorTrap trap(d);
  Status sent = XSendEvent(d, ::Window(hwnd), False, NoEventMask, &e);
  return sent != 0 && !trap.Failed();
}

}  // namespace

std::unique_ptr<ForeignWindows> MakeForeignWindows(X11Backend& backend) {
  return std::make_unique<X11ForeignWindows>(backend);
}

}  // namespace win::x11
