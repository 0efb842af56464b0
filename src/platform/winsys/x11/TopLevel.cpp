// One top-level window on the display: creation on the right visual, the
// properties other clients read, geometry, mapping and shape.
#include "platform/winsys/x11/TopLevel.h"

#include "platform/base/Strings.h"
#include "platform/winsys/User.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace win::x11 {
namespace {

using Mode = TopLevelView::Mode;

DWORD MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return DWORD(std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u);
}

bool WantsArgb(const TopLevelView& v) { return v.mode == Mode::PerPixelAlpha; }

bool MaskedMode(Mode m) { return m == Mode::ColorKey || m == Mode::ColorKeyAlpha || m == Mode::PerPixelAlpha; }

MaskRule RuleFor(Mode m) { return m == Mode::PerPixelAlpha ? MaskRule::AnyAlpha : MaskRule::NotKey; }

// The whole-window opacity a compositing manager applies; none for 255.
std::optional<unsigned long> OpacityFor(const TopLevelView& v) {
  bool constant = v.mode == Mode::ConstantAlpha || v.mode == Mode::ColorKeyAlpha || v.mode == Mode::PerPixelAlpha;
  if (!constant || v.constantAlpha == 255) return std::nullopt;
  return (unsigned long)((0xFFFFFFFFull * v.constantAlpha) / 255);
}

std::vector<XRectangle> ToXRects(HRGN rgn) {
  std::vector<RECT> rects(GetRegionRects(rgn, nullptr, 0));
  GetRegionRects(rgn, rects.data(), rects.size());
  std::vector<XRectangle> out;
  out.reserve(rects.size());
  for (const RECT& r : rects) {
    out.push_back(XRectangle{short(std::clamp<LONG>(r.left, SHRT_MIN, SHRT_MAX)),
                             short(std::clamp<LONG>(r.top, SHRT_MIN, SHRT_MAX)),
                             (unsigned short)std::clamp<LONG>(r.Width(), 0, USHRT_MAX),
                             (unsigned short)std::clamp<LONG>(r.Height(), 0, USHRT_MAX)});
  }
  return out;
}

HRGN CopyRegion(HRGN src) {
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  if (src) CombineRgn(r, src, 0, RGN_COPY);
  return r;
}

}  // namespace

TopLevel::TopLevel(Connection& connection, HWND hwnd) : m_conn(connection), m_hwnd(hwnd) {
  Create(WantsArgb(DescribeTopLevel(hwnd)) && m_conn.argbVisual());
}

TopLevel::~TopLevel() { Destroy(); }

void TopLevel::Create(bool argb) {
  Display* d = m_conn.display();
  Visual* visual = DefaultVisual(d, m_conn.screen());
  int depth = DefaultDepth(d, m_conn.screen());
  XSetWindowAttributes a{};
  unsigned long mask = CWEventMask | CWBackingStore | CWBitGravity;
  if (argb) {
    // A window of another depth than its parent needs its own colormap and a
    // border pixel, or the server refuses it.
    visual = m_conn.argbVisual();
    depth = 32;
    m_colormap = UniqueColormap(d, XCreateColormap(d, m_conn.root(), visual, AllocNone));
    a.colormap = m_colormap.get();
    a.border_pixel = 0;
    a.background_pixel = 0;
    mask |= CWColormap | CWBorderPixel | CWBackPixel;
  }
  a.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask | ButtonPressMask | ButtonReleaseMask |
                 PointerMotionMask | EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                 FocusChangeMask;
  a.backing_store = NotUseful;
  a.bit_gravity = NorthWestGravity;
  RECT r = DescribeTopLevel(m_hwnd).rect;
  m_window =
      UniqueWindow(d, XCreateWindow(d, m_conn.root(), int(r.left), int(r.top), unsigned(std::max<LONG>(1, r.Width())),
                                    unsigned(std::max<LONG>(1, r.Height())), 0, depth, InputOutput, visual, mask, &a));
  m_argb = argb;
  m_placed = r;
  m_presenter = std::make_unique<Presenter>(m_conn, xid(), visual, depth);
  m_mapState = MapState::Withdrawn;
  m_className.reset();
  m_caption.reset();
  m_exStyle.reset();
  m_transientFor.reset();
  m_motifOwned.reset();
  m_hintedSize.reset();
  m_windowType.reset();
  m_mapPending = false;
  m_framed = false;
  m_opacity.reset();
  m_shaped = false;
  m_clickThrough = false;
  m_shape.reset();
  m_maskPixels = 0;
  SetFixedProperties();
}

void TopLevel::Destroy() {
  if (!m_window) return;
  m_presenter.reset();
  m_window.reset();
  m_colormap.reset();
  XFlush(m_conn.display());
}

void TopLevel::SetFixedProperties() {
  Display* d = m_conn.display();
  const Atoms& at = m_conn.atoms();
  long pid = long(getpid());
  XChangeProperty(d, xid(), at.netWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    XChangeProperty(d, xid(), at.wmClientMachine, XA_STRING, 8, PropModeReplace, reinterpret_cast<unsigned char*>(host),
                    int(std::strlen(host)));
  }
  Atom protocols[] = {at.wmDeleteWindow};
  XSetWMProtocols(d, xid(), protocols, 1);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(d, xid(), &hints);
}

bool TopLevel::Sync(const WantedState& want) {
  bool argb = WantsArgb(want.view) && m_conn.argbVisual();
  bool recreated = false;
  if (argb != m_argb) {
    Destroy();
    Create(argb);
    recreated = true;
  }
  m_syncedExStyle = want.exStyle;
  SyncProperties(want);
  SyncGeometry(want.view.rect);
  SyncShape(want.view, nullptr, false);
  SyncClickThrough(want);
  SyncMapState(want);
  XFlush(m_conn.display());
  return recreated;
}

void TopLevel::SyncProperties(const WantedState& want) {
  Display* d = m_conn.display();
  const Atoms& at = m_conn.atoms();
  if (m_className != want.className) {
    std::string cls = ToUtf8(want.className);
    XClassHint hint{const_cast<char*>(cls.c_str()), const_cast<char*>(cls.c_str())};
    XSetClassHint(d, xid(), &hint);
    m_className = want.className;
  }
  if (m_caption != want.caption) {
    m_conn.WriteTitle(xid(), ToUtf8(want.caption));
    m_caption = want.caption;
  }
  if (m_transientFor != want.transientFor) {
    if (want.transientFor != None)
      XSetTransientForHint(d, xid(), want.transientFor);
    else
      XDeleteProperty(d, xid(), XA_WM_TRANSIENT_FOR);
    m_transientFor = want.transientFor;
  }
  if (m_motifOwned != want.owned) WriteMotifHints(want);
  // A modal box is a dialog, so that window managers put it above the windows
  // it belongs to; other tool windows are utility windows.
  Atom type = want.modal                          ? at.netWmWindowTypeDialog
              : (want.exStyle & WS_EX_TOOLWINDOW) ? at.netWmWindowTypeUtility
                                                  : at.netWmWindowTypeNormal;
  if (m_windowType != type) {
    XChangeProperty(d, xid(), at.netWmWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type),
                    1);
    m_windowType = type;
  }
  DWORD shownStyles = want.exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  if (m_exStyle != shownStyles) {
    SetNetWmState(want);
    m_exStyle = shownStyles;
  }
  std::optional<unsigned long> opacity = OpacityFor(want.view);
  if (m_opacity != opacity) {
    if (opacity) {
      unsigned long v = *opacity;
      XChangeProperty(d, xid(), at.netWmWindowOpacity, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&v), 1);
    } else {
      XDeleteProperty(d, xid(), at.netWmWindowOpacity);
    }
    m_opacity = opacity;
  }
}

void TopLevel::WriteMotifHints(const WantedState& want) {
  // Decorations off. A window of its own may be moved, minimized and closed by
  // the window manager, never resized or maximized; an owned window follows its
  // owner and is not moved on its own.
  constexpr long kFunctions = 1, kDecorations = 2;
  constexpr long kMove = 4, kMinimize = 8, kClose = 32;
  long functions = want.owned ? (kMinimize | kClose) : (kMove | kMinimize | kClose);
  long motif[5] = {kFunctions | kDecorations, functions, 0, 0, 0};
  XChangeProperty(m_conn.display(), xid(), m_conn.atoms().motifWmHints, m_conn.atoms().motifWmHints, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(motif), 5);
  m_motifOwned = want.owned;
}

void TopLevel::WriteNormalHints(const RECT& r) {
  XSizeHints size{};
  size.flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize;
  size.x = int(r.left);
  size.y = int(r.top);
  size.width = size.min_width = size.max_width = int(std::max<LONG>(1, r.Width()));
  size.height = size.min_height = size.max_height = int(std::max<LONG>(1, r.Height()));
  XSetWMNormalHints(m_conn.display(), xid(), &size);
  m_hintedSize = SIZE{r.Width(), r.Height()};
}

std::vector<Atom> TopLevel::WantedNetWmStates(const WantedState& want) const {
  const Atoms& at = m_conn.atoms();
  std::vector<Atom> states;
  if (want.exStyle & WS_EX_TOOLWINDOW) {
    states.push_back(at.netWmStateSkipTaskbar);
    states.push_back(at.netWmStateSkipPager);
  }
  if (want.exStyle & WS_EX_TOPMOST) states.push_back(at.netWmStateAbove);
  return states;
}

void TopLevel::WriteNetWmState(const WantedState& want) {
  std::vector<Atom> states = WantedNetWmStates(want);
  XChangeProperty(m_conn.display(), xid(), m_conn.atoms().netWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
}

void TopLevel::SetNetWmState(const WantedState& want) {
  const Atoms& at = m_conn.atoms();
  bool tool = want.exStyle & WS_EX_TOOLWINDOW, topmost = want.exStyle & WS_EX_TOPMOST;
  // The property is what a window manager reads when the window is mapped.
  WriteNetWmState(want);
  if (m_mapState == MapState::Withdrawn) return;
  // A mapped window asks the window manager instead.
  RequestNetWmState(tool, at.netWmStateSkipTaskbar, at.netWmStateSkipPager);
  RequestNetWmState(topmost, at.netWmStateAbove, None);
}

void TopLevel::RequestNetWmState(bool on, Atom first, Atom second) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid();
  e.xclient.message_type = m_conn.atoms().netWmState;
  e.xclient.format = 32;
  e.xclient.data.l[0] = on ? 1 : 0;
  e.xclient.data.l[1] = long(first);
  e.xclient.data.l[2] = long(second);
  e.xclient.data.l[3] = 1;
  XSendEvent(m_conn.display(), m_conn.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void TopLevel::RequestMissingNetWmState(const WantedState& want) {
  if (m_mapState != MapState::Mapped) return;
  // A busy window manager may handle the withdrawal of the window's last
  // showing after the property was written for this one, and drop it: what
  // is missing once the window shows is asked for.
  std::vector<long> have = m_conn.ReadCardinals(xid(), m_conn.atoms().netWmState, XA_ATOM);
  for (Atom a : WantedNetWmStates(want))
    if (std::find(have.begin(), have.end(), long(a)) == have.end()) RequestNetWmState(true, a, None);
}

void TopLevel::SyncGeometry(const RECT& r) {
  if (r == m_placed) return;
  Display* d = m_conn.display();
  if (r.Width() == m_placed.Width() && r.Height() == m_placed.Height())
    XMoveWindow(d, xid(), int(r.left), int(r.top));
  else
    XMoveResizeWindow(d, xid(), int(r.left), int(r.top), unsigned(std::max<LONG>(1, r.Width())),
                      unsigned(std::max<LONG>(1, r.Height())));
  m_placed = r;
  if (!m_hintedSize || m_hintedSize->cx != r.Width() || m_hintedSize->cy != r.Height()) WriteNormalHints(r);
  m_ownMoves.push_back(POINT{r.left, r.top});
  // Requests a window manager redirects may never come back: keep a few.
  while (m_ownMoves.size() > 32) m_ownMoves.pop_front();
}

void TopLevel::SyncMapState(const WantedState& want) {
  Display* d = m_conn.display();
  const TopLevelView& v = want.view;
  bool show = v.shown && v.mode != Mode::Nothing && v.rect.Width() > 0 && v.rect.Height() > 0;
  MapState target = show                                                                          ? MapState::Mapped
                    : (want.minimized && want.windowManager && m_mapState != MapState::Withdrawn) ? MapState::Iconic
                                                                                                  : MapState::Withdrawn;
  m_mapPending = false;
  if (target == m_mapState) return;
  m_iconifyAskedAt = 0;
  m_restoreAskedAt = 0;
  m_hiddenInsteadOfIconic = false;
  switch (target) {
    case MapState::Mapped:
      if (m_mapState == MapState::Withdrawn && !want.mayMap) {
        // Start-up code still places the window: it is mapped once, where
        // it ends up, when the program next waits for events.
        m_mapPending = true;
        return;
      }
      Map(want);
      break;
    case MapState::Iconic:
      m_iconifyAskedServerTime = m_conn.ServerTime(xid());
      XIconifyWindow(d, xid(), m_conn.screen());
      m_iconifyAskedAt = std::max<DWORD>(1, MonotonicMs());
      break;
    case MapState::Withdrawn: XWithdrawWindow(d, xid(), m_conn.screen()); break;
  }
  m_mapState = target;
}

void TopLevel::Map(const WantedState& want) {
  Display* d = m_conn.display();
  const Atoms& at = m_conn.atoms();
  bool wasIconic = m_mapState == MapState::Iconic;
  // Taken before asking: whatever the window manager writes in answer comes
  // later.
  if (wasIconic) m_restoreAskedServerTime = m_conn.ServerTime(xid());
  // Where the window goes is ours to say, not the window manager's; and a
  // window manager drops _NET_WM_STATE when a window is withdrawn.
  WriteNormalHints(want.view.rect);
  WriteNetWmState(want);
  // The time of the input that led to the window, so that a window manager
  // preventing focus stealing gives it focus; before any input (the program
  // starting) there is none, which is not the time 0 that would refuse it.
  unsigned long time = want.userTime;
  if (time)
    XChangeProperty(d, xid(), at.netWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&time), 1);
  else
    XDeleteProperty(d, xid(), at.netWmUserTime);
  XMapWindow(d, xid());
  // Some window managers keep a minimized window mapped: mapping it again
  // changes nothing, asking to activate it restores it.
  if (wasIconic) {
    m_restoreAskedAt = std::max<DWORD>(1, MonotonicMs());
    AskToActivate(want, m_restoreAskedServerTime);
  }
}

void TopLevel::AskToActivate(const WantedState& want, Time now) {
  if (!want.wmActivates) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid();
  e.xclient.message_type = m_conn.atoms().netActiveWindow;
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // a request on the user's behalf (the user asked to restore)
  // A restore asked for by another program comes without an input event of
  // ours: the time of the request stands for it, where 0 would say "no idea".
  e.xclient.data.l[1] = long(want.userTime ? want.userTime : now);
  e.xclient.data.l[2] = None;
  XSendEvent(m_conn.display(), m_conn.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void TopLevel::SyncShape(const TopLevelView& v, const std::vector<RECT>* drawn, bool allNew) {
  if (!m_conn.hasShape()) return;
  bool masked = MaskedMode(v.mode) && v.pixels;
  if (!masked) {
    m_mask.reset();
    m_maskPixels = 0;
    ApplyShape(v.region);
    return;
  }
  MaskRule rule = RuleFor(v.mode);
  bool fresh = !m_mask || allNew || m_maskPixels != v.pixels || m_maskRule != rule || m_maskKey != v.key;
  if (fresh) {
    m_mask.reset(KeptPixels(v.pixels, RECT{0, 0, 0x3FFFFFFF, 0x3FFFFFFF}, rule, v.key));
    m_maskPixels = v.pixels;
    m_maskRule = rule;
    m_maskKey = v.key;
  } else if (drawn) {
    // Only the drawn rectangles can have changed which pixels show.
    for (const RECT& r : *drawn) {
      OwnedRgn area(CreateRectRgnIndirect(&r));
      CombineRgn(m_mask.get(), m_mask.get(), area.get(), RGN_DIFF);
      OwnedRgn kept(KeptPixels(v.pixels, r, rule, v.key));
      CombineRgn(m_mask.get(), m_mask.get(), kept.get(), RGN_OR);
    }
  }
  OwnedRgn shape(CopyRegion(m_mask.get()));
  if (v.region) CombineRgn(shape.get(), shape.get(), v.region, RGN_AND);
  ApplyShape(shape.get());
}

void TopLevel::ApplyShape(HRGN shape) {
  Display* d = m_conn.display();
  if (!shape) {
    if (!m_shaped) return;
    XShapeCombineMask(d, xid(), ShapeBounding, 0, 0, None, ShapeSet);
    m_shaped = false;
    ApplyInputShape();
    return;
  }
  if (m_shaped && m_shape && EqualRgn(m_shape.get(), shape)) return;
  std::vector<XRectangle> rects = ToXRects(shape);
  XShapeCombineRectangles(d, xid(), ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet, YXBanded);
  m_shape.reset(CopyRegion(shape));
  m_shaped = true;
  ApplyInputShape();
}

void TopLevel::ApplyInputShape() {
  if (!m_conn.hasInputShape()) return;
  Display* d = m_conn.display();
  if (m_clickThrough) {
    XShapeCombineRectangles(d, xid(), ShapeInput, 0, 0, nullptr, 0, ShapeSet, YXBanded);
  } else if (m_shaped) {
    std::vector<XRectangle> rects = ToXRects(m_shape.get());
    XShapeCombineRectangles(d, xid(), ShapeInput, 0, 0, rects.data(), int(rects.size()), ShapeSet, YXBanded);
  } else {
    XShapeCombineMask(d, xid(), ShapeInput, 0, 0, None, ShapeSet);
  }
}

void TopLevel::SyncClickThrough(const WantedState& want) {
  // A layered window with WS_EX_TRANSPARENT lets the pointer through to
  // whatever is beneath, other programs' windows included.
  bool through = (want.exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT);
  if (through == m_clickThrough) return;
  m_clickThrough = through;
  if (m_conn.hasShape()) ApplyInputShape();
}

void TopLevel::Present(const TopLevelView& v, std::vector<RECT> rects, HBITMAP shown) {
  if (!v.pixels || m_mapState != MapState::Mapped) return;
  bool all = rects.empty();
  if (all) rects.push_back(RECT{0, 0, v.rect.Width(), v.rect.Height()});
  SyncShape(v, &rects, all);
  m_presenter->Put(shown ? shown : v.pixels, rects);
}

bool TopLevel::TakeOwnConfigure(POINT topLeft) {
  auto it = std::find(m_ownMoves.begin(), m_ownMoves.end(), topLeft);
  if (it == m_ownMoves.end()) return false;
  m_ownMoves.erase(m_ownMoves.begin(), it + 1);
  return true;
}

void TopLevel::HideInsteadOfIconic() {
  m_iconifyAskedAt = 0;
  m_hiddenInsteadOfIconic = true;
  XWithdrawWindow(m_conn.display(), xid(), m_conn.screen());
}

void TopLevel::NotePlatformSize(int width, int height) {
  m_placed.right = m_placed.left + width;
  m_placed.bottom = m_placed.top + height;
}

void TopLevel::NotePlatformPosition(POINT topLeft) {
  OffsetRect(&m_placed, topLeft.x - m_placed.left, topLeft.y - m_placed.top);
  m_ownMoves.clear();
}

}  // namespace win::x11
