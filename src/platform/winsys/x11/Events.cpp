// X events in, the window system's input and messages out. Events are
// dispatched through a table indexed by event type.
#include "platform/winsys/User.h"
#include "platform/winsys/x11/Keys.h"
#include "platform/winsys/x11/X11Backend.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <array>

namespace win::x11 {
namespace {

int VirtualButton(unsigned button) {
  switch (button) {
    case Button1: return VK_LBUTTON;
    case Button2: return VK_MBUTTON;
    case Button3: return VK_RBUTTON;
    default: return 0;  // wheel steps and extra buttons are not used
  }
}

// Server times are milliseconds that wrap around after 49 days.
bool NotBefore(Time t, Time reference) { return std::int32_t(std::uint32_t(t) - std::uint32_t(reference)) >= 0; }

std::uint64_t Join(long low, long high) {
  return std::uint64_t(std::uint32_t(low)) | (std::uint64_t(std::uint32_t(high)) << 32);
}

// Messages other processes may post: only those the window said it takes.
// Anything else could drive the framework's own control messages (a release
// message frees a form) or, below the application range, make the program
// call an address of the sender's choosing (a WM_TIMER's lParam).
bool AcceptedFromOutside(HWND hwnd, UINT msg) { return msg >= WM_USER && AcceptsForeignMessage(hwnd, msg); }

}  // namespace

bool X11Backend::IsInput(const XEvent& e) {
  switch (e.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify: return true;
    default: return false;
  }
}

void X11Backend::Dispatch(XEvent& e) {
  using Handler = void (X11Backend::*)(XEvent&);
  static const std::array<Handler, LASTEvent> table = [] {
    std::array<Handler, LASTEvent> t{};
    t[MotionNotify] = &X11Backend::OnMotion;
    t[ButtonPress] = &X11Backend::OnButton;
    t[ButtonRelease] = &X11Backend::OnButton;
    t[EnterNotify] = &X11Backend::OnCrossing;
    t[LeaveNotify] = &X11Backend::OnCrossing;
    t[KeyPress] = &X11Backend::OnKey;
    t[KeyRelease] = &X11Backend::OnKey;
    t[Expose] = &X11Backend::OnExpose;
    t[ConfigureNotify] = &X11Backend::OnConfigure;
    t[MapNotify] = &X11Backend::OnMap;
    t[UnmapNotify] = &X11Backend::OnUnmap;
    t[ClientMessage] = &X11Backend::OnClientMessage;
    t[PropertyNotify] = &X11Backend::OnProperty;
    t[MappingNotify] = &X11Backend::OnMapping;
    t[FocusIn] = &X11Backend::OnFocusIn;
    t[ReparentNotify] = &X11Backend::OnReparent;
    return t;
  }();
  if (m_conn->hasRandr() && e.type == m_conn->randrEventBase() + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&e);
    ScreenMayHaveChanged();
    return;
  }
  if (e.type >= 0 && e.type < LASTEvent && table[std::size_t(e.type)]) (this->*table[std::size_t(e.type)])(e);
}

void X11Backend::ScreenMayHaveChanged() {
  SIZE oldScreen = m_screen;
  RECT oldWork = m_workArea;
  ReadScreen();
  if (oldScreen != m_screen || oldWork != m_workArea) input::ScreenChanged(oldScreen, oldWork);
}

void X11Backend::OnMotion(XEvent& e) {
  // Only the latest position of a burst matters.
  XEvent next;
  while (XCheckTypedWindowEvent(m_conn->display(), e.xmotion.window, MotionNotify, &next)) e = next;
  input::PointerMoved(POINT{e.xmotion.x_root, e.xmotion.y_root});
}

void X11Backend::OnButton(XEvent& e) {
  const XButtonEvent& b = e.xbutton;
  int vk = VirtualButton(b.button);
  if (!vk) return;
  input::PointerMoved(POINT{b.x_root, b.y_root});
  bool down = e.type == ButtonPress;
  if (down) {
    m_userTime = b.time;
    // A click raises the group of our windows together (a window manager
    // would raise the one window clicked, the X server none).
    if (HwndOf(b.window)) RestackGroup();
  }
  input::ButtonChanged(vk, down);
  if (!down && vk == VK_LBUTTON && m_moveGrab) {
    // Our move loop is over; a capture taken meanwhile keeps its grab.
    m_moveGrab = false;
    if (TopLevel* t = Find(m_grab)) {
      Grab(t->xid());
    } else {
      XUngrabPointer(m_conn->display(), CurrentTime);
      XFlush(m_conn->display());
    }
  }
}

void X11Backend::OnCrossing(XEvent& e) { input::PointerMoved(POINT{e.xcrossing.x_root, e.xcrossing.y_root}); }

void X11Backend::OnKey(XEvent& e) {
  if (e.type == KeyPress) m_userTime = e.xkey.time;
  UINT vk = VirtualKeyOf(XLookupKeysym(&e.xkey, 0));
  if (vk) input::KeyChanged(vk, e.type == KeyPress);
}

void X11Backend::OnExpose(XEvent& e) {
  ::Window xid = e.xexpose.window;
  std::vector<RECT> rects{
      RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height}};
  XEvent next;
  while (XCheckTypedWindowEvent(m_conn->display(), xid, Expose, &next))
    rects.push_back(RECT{next.xexpose.x, next.xexpose.y, next.xexpose.x + next.xexpose.width,
                         next.xexpose.y + next.xexpose.height});
  HWND hwnd = HwndOf(xid);
  TopLevel* t = Find(hwnd);
  if (!t) return;
  // X keeps no copy of the window: what was covered is put again from the
  // pixels the window system holds.
  TopLevelView v = DescribeTopLevel(hwnd);
  if (v.shown && v.pixels) PresentView(hwnd, v, std::move(rects));
}

void X11Backend::OnConfigure(XEvent& e) {
  const XConfigureEvent& c = e.xconfigure;
  if (c.window == m_conn->root()) {
    ScreenMayHaveChanged();
    return;
  }
  HWND hwnd = HwndOf(c.window);
  TopLevel* t = Find(hwnd);
  if (!t) return;
  POINT pos{c.x, c.y};
  RECT placed = t->placed();
  if (c.width != placed.Width() || c.height != placed.Height()) {
    // Our windows have the sizes the window system gives them: a size the
    // window manager imposed (a resize, a maximize) is undone.
    t->NotePlatformSize(c.width, c.height);
    SyncWindow(hwnd);
  }
  // A real event is relative to the parent. In a window manager's frame that
  // says nothing of where the window is on the screen (the frame is being
  // made or placed); the window manager says so with a synthetic event in
  // root coordinates whenever it moves the window.
  if (!c.send_event && t->framed()) return;
  if (t->TakeOwnConfigure(pos)) return;
  RECT now{};
  GetWindowRect(hwnd, &now);
  if (now.left == pos.x && now.top == pos.y) return;
  t->NotePlatformPosition(pos);
  input::WindowMovedByPlatform(hwnd, pos);
}

void X11Backend::OnMap(XEvent& e) {
  HWND hwnd = HwndOf(e.xmap.window);
  TopLevel* t = Find(hwnd);
  if (!t) return;
  FollowWindowManagerState(hwnd);
  if (m_wmStates) t->RequestMissingNetWmState(Wanted(hwnd));
  // The window manager has taken the window over now: the stacking asked for
  // before may not have reached it.
  if (m_wmStates) RestackGroup();
}

void X11Backend::OnUnmap(XEvent& e) {
  if (e.xunmap.send_event) return;
  HWND hwnd = HwndOf(e.xunmap.window);
  if (Find(hwnd)) FollowWindowManagerState(hwnd);
}

bool X11Backend::ShownIconicByWindowManager(::Window xid) const {
  const Atoms& at = m_conn->atoms();
  std::vector<long> state = m_conn->ReadCardinals(xid, at.wmState, at.wmState);
  if (!state.empty() && state[0] == IconicState) return true;
  // A compositing window manager may keep a minimized window mapped and
  // say so only here.
  for (long a : m_conn->ReadCardinals(xid, at.netWmState, XA_ATOM))
    if (Atom(a) == at.netWmStateHidden) return true;
  return false;
}

bool X11Backend::OwnerShownIconic(HWND owned) const {
  // The owner's state as the window manager has it now, not as its events
  // have reached us: a window manager may iconify the owned windows first.
  TopLevel* owner = Find(GetAncestor(owned, GA_ROOTOWNER));
  return owner && ShownIconicByWindowManager(owner->xid());
}

void X11Backend::FollowWindowManagerState(HWND hwnd) {
  TopLevel* t = Find(hwnd);
  if (!t || !m_wmStates) return;
  TopLevel::MapState known = t->mapState();
  if (known == TopLevel::MapState::Withdrawn || t->hiddenInsteadOfIconic()) return;
  bool iconic = ShownIconicByWindowManager(t->xid());
  if (!iconic) t->NoteRestoreDone();
  // Still iconic after we asked to restore it: the window manager has not
  // answered yet (a busy one takes its time), and its old state is no new
  // minimize. Taken for one, the program would minimize again while the
  // window manager restores.
  if (iconic && t->restoreAskedAt() && Now() - t->restoreAskedAt() < kRestoreAnswerMs) return;
  if (iconic == (known == TopLevel::MapState::Iconic)) {
    if (iconic) t->NoteIconifyDone();
    return;
  }
  // Not iconic yet after we asked: the window manager has not answered.
  if (!iconic && t->iconifyAskedAt()) return;
  // An owned window goes with its owner: the window manager iconifies and
  // restores it together with the owner, which is what the window system
  // hears of. Its own state is only noted.
  bool owned = GetWindow(hwnd, GW_OWNER) != 0;
  if (iconic) {
    t->NoteMapState(TopLevel::MapState::Iconic);
    if (!owned) PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else {
    t->NoteMapState(TopLevel::MapState::Mapped);
    if (!owned && IsIconic(hwnd)) PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
  // Where the window system wants something else of an owned window (hidden
  // with its minimized owner, say), it says so again. Not while its owner is
  // iconic too: the owner's minimize is on its way to the program, and
  // mapping the owned window again now would make the window manager
  // restore the whole group.
  if (owned && !(iconic && OwnerShownIconic(hwnd))) SyncWindow(hwnd);
}

void X11Backend::OnFocusIn(XEvent& e) {
  // The window manager activated one of our windows (a click, a taskbar, a
  // pager): the group comes up together. Only when it is not together
  // already: some window managers move the focus to each window raised, and
  // raising on every focus would then never end.
  if (e.xfocus.mode != NotifyNormal || e.xfocus.detail == NotifyPointer || e.xfocus.detail == NotifyInferior) return;
  if (m_wmStates && HwndOf(e.xfocus.window) && !GroupInPlace()) RestackGroup();
}

void X11Backend::OnClientMessage(XEvent& e) {
  const XClientMessageEvent& c = e.xclient;
  HWND hwnd = HwndOf(c.window);
  if (!hwnd || c.format != 32) return;
  const Atoms& at = m_conn->atoms();
  if (c.message_type == at.vorlaneMessage) {
    UINT msg = UINT(std::uint32_t(c.data.l[0]));
    if (!AcceptedFromOutside(hwnd, msg)) return;
    PostMessageW(hwnd, msg, WPARAM(Join(c.data.l[1], c.data.l[2])), LPARAM(Join(c.data.l[3], c.data.l[4])));
  } else if (c.message_type == at.wmProtocols && Atom(c.data.l[0]) == at.wmDeleteWindow) {
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

void X11Backend::OnProperty(XEvent& e) {
  const XPropertyEvent& p = e.xproperty;
  const Atoms& at = m_conn->atoms();
  if (p.window != m_conn->root()) {
    HWND hwnd = HwndOf(p.window);
    TopLevel* t = Find(hwnd);
    if (!t) return;
    // The window manager wrote WM_STATE after we asked it to iconify or
    // restore the window: it has answered, even if the user changed the
    // state again before we read it (a quick taskbar click).
    if (p.atom == at.wmState && p.state == PropertyNewValue) {
      if (t->iconifyAskedAt() && NotBefore(p.time, t->iconifyAskedServerTime())) t->NoteIconifyDone();
      if (t->restoreAskedAt() && NotBefore(p.time, t->restoreAskedServerTime())) t->NoteRestoreDone();
    }
    if (p.atom == at.wmState || p.atom == at.netWmState) FollowWindowManagerState(hwnd);
    return;
  }
  if (p.atom == at.netWorkArea || p.atom == at.netCurrentDesktop)
    ScreenMayHaveChanged();
  else if (p.atom == at.netSupported)
    ReadWindowManager();
}

void X11Backend::OnMapping(XEvent& e) { XRefreshKeyboardMapping(&e.xmapping); }

void X11Backend::OnReparent(XEvent& e) {
  if (TopLevel* t = Find(HwndOf(e.xreparent.window))) t->NoteParent(e.xreparent.parent == m_conn->root());
}

}  // namespace win::x11
