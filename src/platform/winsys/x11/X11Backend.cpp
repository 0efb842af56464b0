// The X11 backend: windows, waiting, grabs and the interactive move. Event
// handlers live in Events.cpp; what goes with the display beside the screen
// (other clients' windows, message boxes) in ForeignWindows.cpp and
// MessageBox.cpp, put together in X11Platform.cpp.
#include "platform/winsys/x11/X11Backend.h"

#include "platform/base/Strings.h"
#include "platform/gdi/Objects.h"
#include "platform/winsys/Flatten.h"
#include "platform/winsys/User.h"
#include "platform/winsys/WindowSystem.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace win::x11 {
namespace {

// While the window manager moves a window we only learn that the button went
// up by asking: this often.
constexpr DWORD kNativeMovePollMs = 15;
// How often the owner of the compositing manager's selection is looked at
// while a translucent window is shown.
constexpr DWORD kCompositorCheckMs = 500;
// How long a window manager may take to iconify a window we asked it to.
constexpr DWORD kIconifyAnswerMs = 700;

}  // namespace

std::unique_ptr<X11Backend> X11Backend::Open(const char* displayName) {
  std::unique_ptr<Connection> conn = Connection::Open(displayName);
  if (!conn) return nullptr;
  return std::unique_ptr<X11Backend>(new X11Backend(std::move(conn)));
}

X11Backend::X11Backend(std::unique_ptr<Connection> conn) : m_conn(std::move(conn)) {
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  Display* d = m_conn->display();
  // Screen size changes and work-area changes arrive as events on the root.
  XSelectInput(d, m_conn->root(), PropertyChangeMask | StructureNotifyMask);
  if (m_conn->hasRandr()) XRRSelectInput(d, m_conn->root(), RRScreenChangeNotifyMask);
  ReadScreen();
  ReadWindowManager();
  m_compositing = XGetSelectionOwner(d, m_conn->atoms().cmSelection) != None;
  m_compositorCheckedAt = Now();
  XFlush(d);
}

void X11Backend::ReadWindowManager() {
  m_wmStates = m_conn->WindowManagerSupports(m_conn->atoms().netWmState);
  m_wmMoves = m_conn->WindowManagerSupports(m_conn->atoms().netWmMoveResize);
  m_wmActivates = m_conn->WindowManagerSupports(m_conn->atoms().netActiveWindow);
  m_wmRestacks = m_conn->WindowManagerSupports(m_conn->atoms().netRestackWindow);
}

X11Backend::~X11Backend() {
  m_windows.clear();
  // Surfaces may outlive the backend; the server lets go of them first.
  DetachSharedSurfaces(m_conn->display());
  if (m_wakeFd >= 0) close(m_wakeFd);
}

DWORD X11Backend::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return DWORD(std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u);
}

void X11Backend::ReadScreen() {
  Display* d = m_conn->display();
  m_screen = SIZE{DisplayWidth(d, m_conn->screen()), DisplayHeight(d, m_conn->screen())};
  RECT screen{0, 0, m_screen.cx, m_screen.cy};
  m_workArea = screen;
  // _NET_WORKAREA holds x, y, width, height for every desktop.
  std::vector<long> area = m_conn->ReadCardinals(m_conn->root(), m_conn->atoms().netWorkArea);
  std::vector<long> current = m_conn->ReadCardinals(m_conn->root(), m_conn->atoms().netCurrentDesktop);
  std::size_t desktop = current.empty() || current[0] < 0 ? 0 : std::size_t(current[0]);
  if (area.size() < (desktop + 1) * 4) desktop = 0;
  if (area.size() >= (desktop + 1) * 4) {
    const long* a = &area[desktop * 4];
    RECT r{LONG(a[0]), LONG(a[1]), LONG(a[0] + a[2]), LONG(a[1] + a[3])};
    if (IntersectRect(&r, &r, &screen)) m_workArea = r;
  }
}

void X11Backend::SeedPointer() {
  if (m_pointerSeeded) return;
  m_pointerSeeded = true;
  ::Window rootRet = None, child = None;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (XQueryPointer(m_conn->display(), m_conn->root(), &rootRet, &child, &rx, &ry, &wx, &wy, &mask))
    input::PointerMoved(POINT{rx, ry});
}

void X11Backend::Wait(std::optional<DWORD> timeoutMs) {
  Display* d = m_conn->display();
  MapPendingWindows();
  XFlush(d);
  if (XEventsQueued(d, QueuedAlready) > 0) return;
  if (m_nativeMove) timeoutMs = std::min<DWORD>(timeoutMs.value_or(kNativeMovePollMs), kNativeMovePollMs);
  // A compositing manager that starts or stops changes how translucent
  // windows must be put; it says so to nobody, so it is asked now and then.
  if (TranslucentWindowShown()) timeoutMs = std::min<DWORD>(timeoutMs.value_or(kCompositorCheckMs), kCompositorCheckMs);
  if (IconifyAwaited()) timeoutMs = std::min<DWORD>(timeoutMs.value_or(kIconifyAnswerMs), 100);
  pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
  int timeout = timeoutMs ? int(std::min<DWORD>(*timeoutMs, 0x7FFFFFFF)) : -1;
  poll(fds, 2, timeout);
  if (fds[1].revents & POLLIN) {
    std::uint64_t count = 0;
    ssize_t got = read(m_wakeFd, &count, sizeof count);
    (void)got;
  }
}

void X11Backend::Wake() {
  std::uint64_t one = 1;
  ssize_t put = write(m_wakeFd, &one, sizeof one);
  (void)put;
}

void X11Backend::PollEvents() {
  SeedPointer();
  MapPendingWindows();
  Display* d = m_conn->display();
  // XPending also reads what the server sent since the last call.
  while (XPending(d) > 0) {
    XEvent e;
    XPeekEvent(d, &e);
    if (IsInput(e) && !ReadyForInput()) break;
    XNextEvent(d, &e);
    if (IsInput(e)) m_lastInput = Now();
    Dispatch(e);
  }
  CheckNativeMove();
  CheckIconifyAnswered();
  if (Now() - m_compositorCheckedAt >= kCompositorCheckMs && TranslucentWindowShown()) CheckCompositor();
}

void X11Backend::CheckIconifyAnswered() {
  for (auto& [h, t] : m_windows) {
    if (!t->iconifyAskedAt() || Now() - t->iconifyAskedAt() < kIconifyAnswerMs) continue;
    if (ShownIconicByWindowManager(t->xid()))
      t->NoteIconifyDone();
    else
      t->HideInsteadOfIconic();
  }
}

bool X11Backend::IconifyAwaited() const {
  for (auto& [h, t] : m_windows)
    if (t->iconifyAskedAt()) return true;
  return false;
}

bool X11Backend::TranslucentWindowShown() const {
  for (auto& [h, t] : m_windows) {
    if (t->mapState() != TopLevel::MapState::Mapped) continue;
    if (DescribeTopLevel(h).mode == TopLevelView::Mode::PerPixelAlpha) return true;
  }
  return false;
}

void X11Backend::CheckCompositor() {
  m_compositorCheckedAt = Now();
  bool now = XGetSelectionOwner(m_conn->display(), m_conn->atoms().cmSelection) != None;
  if (now == m_compositing) return;
  m_compositing = now;
  for (auto& [h, t] : m_windows) {
    TopLevelView v = DescribeTopLevel(h);
    if (v.mode == TopLevelView::Mode::PerPixelAlpha && v.shown && v.pixels) PresentView(h, v, {});
  }
}

void X11Backend::PresentView(HWND hwnd, const TopLevelView& v, std::vector<RECT> rects) {
  TopLevel* t = Find(hwnd);
  if (!t) return;
  if (v.mode == TopLevelView::Mode::PerPixelAlpha && !m_compositing) {
    std::vector<TopLevelView> beneath;
    std::vector<HWND> order = TopLevelZOrder();
    auto self = std::find(order.begin(), order.end(), hwnd);
    for (auto it = order.end(); it != self && it != order.begin();) {
      --it;
      if (it == self) break;
      beneath.push_back(DescribeTopLevel(*it));
    }
    OwnedBitmap flat(FlattenOver(v, beneath));
    t->Present(v, std::move(rects), flat.get());
  } else {
    std::vector<RECT> screen = rects;
    t->Present(v, std::move(rects));
    if (m_compositing) return;
    if (screen.empty()) screen.push_back(RECT{0, 0, v.rect.Width(), v.rect.Height()});
    for (RECT r : screen) {
      OffsetRect(&r, v.rect.left, v.rect.top);
      PresentTranslucentAbove(hwnd, r);
    }
  }
}

void X11Backend::PresentTranslucentAbove(HWND hwnd, const RECT& screenArea) {
  for (HWND h : TopLevelZOrder()) {
    if (h == hwnd) return;
    TopLevelView v = DescribeTopLevel(h);
    RECT overlap{};
    if (v.mode != TopLevelView::Mode::PerPixelAlpha || !v.shown || !v.pixels ||
        !IntersectRect(&overlap, &screenArea, &v.rect))
      continue;
    OffsetRect(&overlap, -v.rect.left, -v.rect.top);
    PresentView(h, v, {overlap});
  }
}

bool X11Backend::ReadyForInput() const {
  // The messages of the previous input event are handled before the next event
  // changes the button and key state they are read against: a press that
  // starts a move loop must still find the button down. A queue that never
  // empties does not hold input back for long.
  constexpr DWORD kMaxHoldMs = 50;
  std::lock_guard lock(detail::QueueMutex());
  return detail::QueueOf(std::this_thread::get_id()).posted.empty() || Now() - m_lastInput >= kMaxHoldMs;
}

// ---- windows -------------------------------------------------------------------

TopLevel* X11Backend::Find(HWND hwnd) const {
  auto it = m_windows.find(hwnd);
  return it == m_windows.end() ? nullptr : it->second.get();
}

HWND X11Backend::HwndOf(::Window xid) const {
  auto it = m_byXid.find(xid);
  return it == m_byXid.end() ? 0 : it->second;
}

::Window X11Backend::XWindowOf(HWND hwnd) const {
  TopLevel* t = Find(hwnd);
  return t ? t->xid() : None;
}

WantedState X11Backend::Wanted(HWND hwnd) const {
  WantedState w;
  w.view = DescribeTopLevel(hwnd);
  w.className = GetClassName(hwnd);
  w.caption = GetWindowTextW(hwnd);
  w.exStyle = DWORD(GetWindowLong(hwnd, GWL_EXSTYLE));
  w.minimized = IsIconic(hwnd);
  HWND owner = GetWindow(hwnd, GW_OWNER);
  w.transientFor = XWindowOf(owner);
  w.owned = owner != 0;
  // A modal box: an owned window shown while its owner takes no input. A
  // layered window over a disabled owner is a veil, not a box.
  w.modal = owner != 0 && !IsWindowEnabled(owner) && !(w.exStyle & WS_EX_LAYERED);
  w.windowManager = m_wmStates;
  w.wmActivates = m_wmActivates;
  w.mayMap = m_mapping;
  w.userTime = m_userTime;
  return w;
}

void X11Backend::MapPendingWindows() {
  std::vector<HWND> pending;
  for (auto& [h, t] : m_windows)
    if (t->mapPending()) pending.push_back(h);
  if (pending.empty()) return;
  m_mapping = true;
  for (HWND h : pending) SyncWindow(h);
  m_mapping = false;
  RestackGroup();
}

void X11Backend::SyncWindow(HWND hwnd) {
  TopLevel* t = Find(hwnd);
  if (!t) return;
  ::Window old = t->xid();
  if (!t->Sync(Wanted(hwnd))) return;
  // A new X window: its owned windows must name it as their owner again.
  m_byXid.erase(old);
  m_byXid[t->xid()] = hwnd;
  for (auto& [h, other] : m_windows) {
    if (GetWindow(h, GW_OWNER) == hwnd) other->Sync(Wanted(h));
  }
  if (m_grab == hwnd) Grab(t->xid());
  // A new X window starts on top of its siblings: put it back in its place.
  m_stackTop = None;
  Restacked(TopLevelZOrder());
}

void X11Backend::WindowCreated(HWND hwnd) {
  if (Find(hwnd)) return;
  auto t = std::make_unique<TopLevel>(*m_conn, hwnd);
  m_byXid[t->xid()] = hwnd;
  m_windows[hwnd] = std::move(t);
  SyncWindow(hwnd);
}

void X11Backend::WindowDestroyed(HWND hwnd) {
  auto it = m_windows.find(hwnd);
  if (it == m_windows.end()) return;
  if (m_grab == hwnd) GrabPointer(0);
  if (m_nativeMove == hwnd) m_nativeMove = 0;
  m_byXid.erase(it->second->xid());
  m_windows.erase(it);
}

void X11Backend::WindowChanged(HWND hwnd) { SyncWindow(hwnd); }

void X11Backend::SyncIfStyleChanged(HWND hwnd) {
  // Extended styles can change without the window system telling the backend
  // (a tool window made by SetWindowLong, topmost by SetWindowPos).
  TopLevel* t = Find(hwnd);
  if (t && t->syncedExStyle() != DWORD(GetWindowLong(hwnd, GWL_EXSTYLE))) SyncWindow(hwnd);
}

void X11Backend::Restacked(const std::vector<HWND>& topFirst) {
  for (HWND h : topFirst) SyncIfStyleChanged(h);
  std::vector<::Window> order;
  for (HWND h : topFirst) {
    TopLevel* t = Find(h);
    if (t && t->mapState() == TopLevel::MapState::Mapped) order.push_back(t->xid());
  }
  if (order.empty()) return;
  Display* d = m_conn->display();
  // A window that came to the top of ours is raised above other clients too;
  // the rest keep their places relative to it.
  bool raiseTop = order.front() != m_stackTop;
  m_stackTop = order.front();
  if (m_wmStates) {
    RestackThroughWindowManager(order, raiseTop);
  } else {
    if (raiseTop) XRaiseWindow(d, order.front());
    if (order.size() > 1) XRestackWindows(d, order.data(), int(order.size()));
  }
  XFlush(d);
}

void X11Backend::RestackThroughWindowManager(const std::vector<::Window>& topFirst, bool raiseTop) {
  // A window manager keeps each of our windows inside a frame of its own, so
  // they are no longer siblings that XRestackWindows could order; and it keeps
  // owned windows above their owner. Raising the windows one by one from the
  // bottom brings the whole group up in its order; otherwise each window is
  // put below the one above it.
  //
  // Where the window manager takes _NET_RESTACK_WINDOW, every change of order
  // goes through it, on the user's behalf: some window managers take a
  // client's own raise request as a request for focus (xfwm4 activates the
  // window, so each raise sends focus to another of our windows and the raise
  // on focus never ends), others ignore it when another program was used
  // last (mutter, for a click it did not see).
  Display* d = m_conn->display();
  auto restack = [&](::Window w, ::Window sibling, int detail) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = m_conn->atoms().netRestackWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // on the user's behalf: the user clicked or restored
    e.xclient.data.l[1] = long(sibling);
    e.xclient.data.l[2] = detail;
    XSendEvent(d, m_conn->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  };
  if (raiseTop) {
    for (auto it = topFirst.rbegin(); it != topFirst.rend(); ++it) {
      if (m_wmRestacks)
        restack(*it, None, Above);
      else
        XRaiseWindow(d, *it);
    }
    return;
  }
  for (std::size_t i = 1; i < topFirst.size(); ++i) {
    if (m_wmRestacks) {
      restack(topFirst[i], topFirst[i - 1], Below);
    } else {
      // What the window manager protocol prescribes without it: a
      // ConfigureRequest that Xlib sends to the root when the direct request
      // fails for a framed window.
      XWindowChanges c{};
      c.sibling = topFirst[i - 1];
      c.stack_mode = Below;
      XReconfigureWMWindow(d, topFirst[i], m_conn->screen(), CWSibling | CWStackMode, &c);
    }
  }
}

void X11Backend::RestackGroup() {
  m_stackTop = None;
  Restacked(TopLevelZOrder());
}

::Window X11Backend::FrameOf(::Window xid) const {
  Display* d = m_conn->display();
  for (;;) {
    ::Window rootRet = None, parent = None;
    ::Window* raw = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, xid, &rootRet, &parent, &raw, &count)) return None;
    XMemory<::Window> children(raw);
    if (parent == rootRet || parent == None) return xid;
    xid = parent;
  }
}

bool X11Backend::GroupInPlace() const {
  std::vector<::Window> frames;
  std::vector<RECT> places;
  for (HWND h : TopLevelZOrder()) {
    TopLevel* t = Find(h);
    if (!t || t->mapState() != TopLevel::MapState::Mapped) continue;
    ::Window frame = FrameOf(t->xid());
    if (frame == None) return false;
    frames.push_back(frame);
    RECT r{};
    GetWindowRect(h, &r);
    places.push_back(r);
  }
  if (frames.empty()) return true;
  Display* d = m_conn->display();
  // Other programs' windows may go away while they are looked at.
  ErrorTrap trap(d);
  ::Window rootRet = None, parent = None;
  ::Window* raw = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, m_conn->root(), &rootRet, &parent, &raw, &count)) return false;
  XMemory<::Window> children(raw);
  // Walking the root's children from the top: ours come in our order, and no
  // window of another program that shows lies between them over one of ours.
  // What lies above the topmost of ours stays: the window manager put it
  // there after raising ours (a dock, a window kept above), and raising ours
  // again would not change that.
  std::size_t next = 0;
  for (unsigned i = count; i-- > 0 && next < frames.size();) {
    ::Window w = children.get()[i];
    if (w == frames[next]) {
      ++next;
      continue;
    }
    if (std::find(frames.begin(), frames.end(), w) != frames.end()) return false;
    if (next == 0) continue;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.c_class != InputOutput) continue;
    RECT r{a.x, a.y, a.x + a.width + 2 * a.border_width, a.y + a.height + 2 * a.border_width};
    for (std::size_t k = next; k < places.size(); ++k) {
      RECT common{};
      if (IntersectRect(&common, &r, &places[k])) return false;
    }
  }
  return next == frames.size();
}

HBITMAP X11Backend::CreateSurface(int width, int height) { return CreateSharedSurface(*m_conn, width, height); }

void X11Backend::Present(HWND hwnd, HRGN damage) {
  SyncIfStyleChanged(hwnd);
  TopLevel* t = Find(hwnd);
  if (!t) return;
  TopLevelView v = DescribeTopLevel(hwnd);
  if (!v.shown || !v.pixels) return;
  std::vector<RECT> rects;
  if (damage) {
    rects.resize(GetRegionRects(damage, nullptr, 0));
    GetRegionRects(damage, rects.data(), rects.size());
    if (rects.empty()) return;
  }
  PresentView(hwnd, v, std::move(rects));
}

// ---- pointer ---------------------------------------------------------------------

void X11Backend::Grab(::Window xid) {
  XGrabPointer(m_conn->display(), xid, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
               GrabModeAsync, None, None, CurrentTime);
  XFlush(m_conn->display());
}

void X11Backend::GrabPointer(HWND hwnd) {
  HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : 0;
  m_grab = root;
  if (TopLevel* t = Find(root)) {
    Grab(t->xid());
  } else if (!m_moveGrab) {
    XUngrabPointer(m_conn->display(), CurrentTime);
    XFlush(m_conn->display());
  }
}

bool X11Backend::BeginNativeMove(HWND hwnd, POINT pointer) {
  TopLevel* t = Find(hwnd);
  if (!t) return false;
  Display* d = m_conn->display();
  const Atoms& at = m_conn->atoms();
  if (m_wmMoves) {
    // The window manager takes the pointer from the press we are handling.
    XUngrabPointer(d, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = t->xid();
    e.xclient.message_type = at.netWmMoveResize;
    e.xclient.format = 32;
    e.xclient.data.l[0] = pointer.x;
    e.xclient.data.l[1] = pointer.y;
    e.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
    e.xclient.data.l[3] = Button1;
    e.xclient.data.l[4] = 1;  // a normal application
    XSendEvent(d, m_conn->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    m_nativeMove = hwnd;
    return true;
  }
  // Our own loop: the motion must keep coming wherever the pointer goes.
  m_moveGrab = true;
  Grab(t->xid());
  return false;
}

void X11Backend::CheckNativeMove() {
  if (!m_nativeMove) return;
  ::Window rootRet = None, child = None;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(m_conn->display(), m_conn->root(), &rootRet, &child, &rx, &ry, &wx, &wy, &mask);
  if (mask & Button1Mask) return;
  m_nativeMove = 0;
  input::PointerMoved(POINT{rx, ry});
  input::ButtonChanged(VK_LBUTTON, false);
}

// ---- other processes ---------------------------------------------------------------

}  // namespace win::x11
