// Input routing: the pointer, buttons and keys, capture, hover and leave
// tracking, hit-testing and the interactive move loop.
//
// Pointer messages go to the capture holder, or else to the window under the
// pointer: the topmost shown top-level window whose rectangle, region and
// layered pixels contain the point (click-through layered windows excluded),
// then its deepest shown child there (a disabled child hands the point to its
// parent). That window is asked WM_NCHITTEST; HTTRANSPARENT passes the point to
// the window beneath, HTCLIENT gives client messages, other codes give WM_NC*
// messages with screen coordinates. Keys go to the focus window, else to the
// active window. Everything is posted, in the order it happened.
#include "platform/winsys/WindowSystem.h"

#include <cstdlib>

namespace win::detail {
namespace {

// The pointer may wander this far from where hover timing started.
constexpr int kHoverSlack = 2;

// Outside the bitmap the alpha is 0 and rgb is left untouched, so the caller must initialise it.
BYTE PixelAlpha(HBITMAP bmp, POINT p, COLORREF* rgb) {
  BITMAP bm{};
  if (!bmp || !GetObject(bmp, sizeof bm, &bm) || p.x < 0 || p.y < 0 || p.x >= bm.bmWidth || p.y >= bm.bmHeight)
    return 0;
  const BYTE* px = BitmapRow(bmp, p.y) + p.x * 4;
  *rgb = RGB(px[2], px[1], px[0]);
  return px[3];
}

// Whether a shown top-level window takes a screen point.
bool TopLevelTakes(const Window& w, POINT screen) {
  if (!Shown(w)) return false;
  bool layered = w.exStyle & WS_EX_LAYERED;
  if (layered && (w.exStyle & WS_EX_TRANSPARENT)) return false;
  if (!PtInRect(&w.rect, screen)) return false;
  POINT local{screen.x - w.rect.left, screen.y - w.rect.top};
  if (w.region && !PtInRegion(w.region, local.x, local.y)) return false;
  if (!layered) return true;
  COLORREF rgb = 0;
  if (w.layer) {
    BYTE a = PixelAlpha(w.layer, local, &rgb);
    // The product is truncated like the drawn alpha: pixel alpha 1 at layer alpha 128 gives 0 and
    // lets the point through, while 2 gives 1 and takes it.
    if (w.layerFlags & ULW_ALPHA) return ((w.layerPerPixel ? a : 255) * w.layerAlpha) / 255 > 0;
    if (w.layerFlags & ULW_COLORKEY) return rgb != (w.layerKey & 0xFFFFFF);
    return true;
  }
  // Here the key is compared with the window's own surface, and constant alpha matters only when
  // it is zero, since it applies to the whole window.
  if (w.attributes) {
    if (w.attrFlags & LWA_COLORKEY) {
      PixelAlpha(w.surface, local, &rgb);
      if (rgb == (w.attrKey & 0xFFFFFF)) return false;
    }
    return !((w.attrFlags & LWA_ALPHA) && w.attrAlpha == 0);
  }
  return false;  // a layered window without content shows nothing
}

// The windows under a point within one top-level window, deepest first.
std::vector<HWND> ChainAt(Window& top, POINT screen) {
  // The top-level window is always in the chain and ends up last. Each round takes the first child
  // in list order that contains the point and goes down into it, without returning to siblings.
  std::vector<HWND> chain{top.handle};
  Window* w = &top;
  POINT local{screen.x - top.rect.left, screen.y - top.rect.top};
  for (bool descended = true; descended;) {
    descended = false;
    for (HWND c : w->children) {
      Window* cw = Find(c);
      if (!cw || !(cw->style & WS_VISIBLE) || !PtInRect(&cw->rect, local)) continue;
      POINT inner{local.x - cw->rect.left, local.y - cw->rect.top};
      if (cw->region && !PtInRegion(cw->region, inner.x, inner.y)) continue;
      // Stopping here, instead of trying the next sibling, is what gives the point to the parent.
      if (cw->style & WS_DISABLED) break;
      chain.insert(chain.begin(), c);
      w = cw;
      local = inner;
      descended = true;
      break;
    }
  }
  return chain;
}

struct Target {
  HWND hwnd = 0;
  LRESULT hit = HTNOWHERE;
};

Target PointerTarget() {
  POINT pt = S().pointer;
  // Capture skips hit-testing altogether, so the holder gets client messages even with the pointer
  // outside it.
  if (S().capture) return {S().capture, HTCLIENT};
  // A copy, because the WM_NCHITTEST calls below run window procedures that may create, destroy or
  // restack windows.
  std::vector<HWND> tops = S().topLevels;
  for (HWND t : tops) {
    Window* top = Find(t);
    if (!top || !TopLevelTakes(*top, pt)) continue;
    for (HWND h : ChainAt(*top, pt)) {
      LRESULT hit = Call(h, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
      // If each window in the chain is transparent or gone, the search goes on with the next
      // top-level window beneath.
      if (!IsWindow(h) || hit == HTTRANSPARENT) continue;
      return {h, hit};
    }
  }
  return {};
}

WPARAM KeyFlags() {
  const BYTE* k = S().keys;
  WPARAM f = 0;
  if (k[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

// With capture the position can be negative or beyond the client area; each coordinate is cut to
// 16 bits, so receivers must read them as signed.
LPARAM ClientPos(HWND hwnd) {
  POINT p = S().pointer;
  ScreenToClient(hwnd, &p);
  return MAKELPARAM(p.x, p.y);
}

// The root is checked too, so disabling a top-level window also stops input to its enabled
// children.
bool EnabledTarget(HWND hwnd) {
  Window* w = Find(hwnd);
  Window* top = Root(w);
  return w && !(w->style & WS_DISABLED) && top && !(top->style & WS_DISABLED);
}

void UpdateTracking() {
  HoverTracking& t = S().tracking;
  if (!t.hwnd) return;
  // A leave ends the whole request, including a pending hover. The record is cleared before
  // posting, so one request brings one WM_MOUSELEAVE.
  if (t.leave && WindowFromPoint(S().pointer) != t.hwnd) {
    HWND h = t.hwnd;
    t = HoverTracking{};
    Post(h, WM_MOUSELEAVE, 0, 0);
    return;
  }
  POINT p = S().pointer;
  // With the anchor at x 100, moving to 102 keeps the hover time running, while 103 restarts it
  // from the new place.
  if (t.hover && (std::abs(p.x - t.anchor.x) > kHoverSlack || std::abs(p.y - t.anchor.y) > kHoverSlack)) {
    t.anchor = p;
    t.due = CurrentBackend().Now() + t.hoverTime;
  }
}

UINT ButtonMessage(int button, bool down, bool client) {
  switch (button) {
    case VK_LBUTTON:
      return client ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP);
    case VK_RBUTTON: return client ? (down ? WM_RBUTTONDOWN : WM_RBUTTONUP) : (down ? 0x00A4u : 0x00A5u);
    default: return client ? (down ? WM_MBUTTONDOWN : WM_MBUTTONUP) : (down ? 0x00A7u : 0x00A8u);
  }
}

}  // namespace

// Drops each reference the input state holds to the window, without sending WM_CAPTURECHANGED.
// Clearing the move record also makes RunMoveLoop stop.
void ForgetWindowInput(HWND hwnd) {
  if (S().capture == hwnd) {
    S().capture = 0;
    CurrentBackend().GrabPointer(0);
  }
  if (S().tracking.hwnd == hwnd) S().tracking = HoverTracking{};
  if (S().move.hwnd == hwnd) S().move = MoveLoop{};
}

bool HoverDue(DWORD now) {
  const HoverTracking& t = S().tracking;
  // The signed difference survives clock wraparound: due at 0xFFFFFFFE and now 3 gives 5, which
  // counts as due.
  return t.hwnd && t.hover && std::int32_t(now - t.due) >= 0;
}

void DeliverHover() {
  HoverTracking& t = S().tracking;
  // A hover fires once per request. The window stays tracked only while a leave is still wanted,
  // and the message is dropped if the pointer is no longer over it.
  t.hover = false;
  HWND h = t.hwnd;
  if (!t.leave) t.hwnd = 0;
  if (WindowFromPoint(S().pointer) == h) Post(h, WM_MOUSEHOVER, KeyFlags(), ClientPos(h));
}

std::optional<DWORD> NextHoverDue() {
  const HoverTracking& t = S().tracking;
  if (t.hwnd && t.hover) return t.due;
  return std::nullopt;
}

void RunMoveLoop(HWND hwnd) {
  Window* w = Find(hwnd);
  // One move at a time, and only while the left button is down: its release is what normally ends
  // the loop, so starting after it would leave the loop waiting.
  if (!w || S().move.hwnd || !(S().keys[VK_LBUTTON] & 0x80)) return;
  Call(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  // The WM_ENTERSIZEMOVE handler may have destroyed the window, so the pointer is looked up
  // afresh.
  if (!(w = Find(hwnd))) return;
  MoveLoop& m = S().move;
  m.hwnd = hwnd;
  m.anchor = S().pointer;
  m.origin = POINT{w->rect.left, w->rect.top};
  // With a native move the backend places the window, and PointerMoved leaves the position alone.
  m.native = CurrentBackend().BeginNativeMove(hwnd, S().pointer);
  // Modal: messages keep flowing until the button is released or the window goes.
  while (S().move.hwnd == hwnd) {
    MSG msg;
    if (!GetMessageW(&msg, 0, 0, 0)) {
      // The quit is posted again so that the loop outside this one sees it too.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The record is still ours only after a quit; the check keeps a move that a handler began for
  // another window.
  if (S().move.hwnd == hwnd) S().move = MoveLoop{};
  if (IsWindow(hwnd)) Call(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace win::detail

namespace win {
using namespace detail;

// Unlike PointerTarget this sends no WM_NCHITTEST, so a window that would answer HTTRANSPARENT
// still counts.
HWND WindowFromPoint(POINT screen) {
  for (HWND t : S().topLevels) {
    Window* top = Find(t);
    if (top && TopLevelTakes(*top, screen)) return ChainAt(*top, screen).front();
  }
  return 0;
}

HWND SetCapture(HWND hwnd) {
  if (!Find(hwnd)) return 0;
  HWND old = S().capture;
  // The new holder is in place before the old one is told, so a handler that calls GetCapture sees
  // the current state. An unknown window leaves the capture as it is.
  S().capture = hwnd;
  CurrentBackend().GrabPointer(hwnd);
  if (old && old != hwnd) Call(old, WM_CAPTURECHANGED, 0, hwnd.Id());
  return old;
}

BOOL ReleaseCapture() {
  HWND old = S().capture;
  if (!old) return TRUE;
  // Cleared before the message goes out, so a handler that calls ReleaseCapture again returns at
  // once instead of recursing.
  S().capture = 0;
  CurrentBackend().GrabPointer(0);
  Call(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return S().capture; }

BOOL GetCursorPos(POINT* out) {
  if (!out) return FALSE;
  *out = S().pointer;
  return TRUE;
}

short GetKeyState(int key) {
  if (key < 0 || key > 255) return 0;
  BYTE k = S().keys[key];
  // The top bit means down and the lowest is the toggle state, so a held key stored as 0x81 reads
  // as 0x8001, a negative short.
  return short(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

short GetAsyncKeyState(int key) {
  if (key < 0 || key > 255) return 0;
  return short((S().keys[key] & 0x80) ? 0x8000 : 0);
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
  HoverTracking& t = S().tracking;
  if (tme->dwFlags & TME_CANCEL) {
    // Cancelling for a window that is not tracked changes nothing and still succeeds.
    if (t.hwnd == tme->hwndTrack) {
      if (tme->dwFlags & TME_HOVER) t.hover = false;
      if (tme->dwFlags & TME_LEAVE) t.leave = false;
      if (!t.hover && !t.leave) t = HoverTracking{};
    }
    return TRUE;
  }
  HWND h = tme->hwndTrack;
  if (!Find(h)) return FALSE;
  // Only one window is tracked at a time: a request for another replaces it, while one for the
  // same window adds to what is already asked.
  if (t.hwnd != h) t = HoverTracking{};
  t.hwnd = h;
  bool over = WindowFromPoint(S().pointer) == h;
  if (tme->dwFlags & TME_LEAVE) {
    if (!over) {
      // The pointer is already elsewhere: the leave is due at once.
      t = HoverTracking{};
      Post(h, WM_MOUSELEAVE, 0, 0);
      return TRUE;
    }
    t.leave = true;
  }
  if (tme->dwFlags & TME_HOVER) {
    t.hover = true;
    t.hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? S().hoverTime : tme->dwHoverTime;
    t.anchor = S().pointer;
    t.due = CurrentBackend().Now() + t.hoverTime;
  }
  if (!t.hover && !t.leave) t = HoverTracking{};
  return TRUE;
}

namespace input {

void PointerMoved(POINT screen) {
  if (screen == S().pointer) return;
  // Stored first, because tracking, hit-testing and the posted client position all read it from
  // the shared state.
  S().pointer = screen;
  MoveLoop& m = S().move;
  if (m.hwnd) {
    if (!m.native) {
      // Measured from the start of the move, so rounding or missed positions cannot add up: origin
      // 200, anchor 250 and pointer 262 place the window at 212.
      SetWindowPos(m.hwnd, 0, m.origin.x + screen.x - m.anchor.x, m.origin.y + screen.y - m.anchor.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return;
  }
  // Runs before the move is posted, so the old window's leave is queued ahead of the new window's
  // first move.
  UpdateTracking();
  Target t = PointerTarget();
  if (!t.hwnd || !EnabledTarget(t.hwnd)) return;
  if (t.hit == HTCLIENT)
    Post(t.hwnd, WM_MOUSEMOVE, KeyFlags(), ClientPos(t.hwnd));
  else
    Post(t.hwnd, WM_NCMOUSEMOVE, WPARAM(t.hit), MAKELPARAM(screen.x, screen.y));
}

void ButtonChanged(int button, bool down) {
  if (button != VK_LBUTTON && button != VK_RBUTTON && button != VK_MBUTTON) return;
  BYTE& k = S().keys[button];
  if (bool(k & 0x80) == down) return;
  // The low bit flips on each press and survives the release: 0x00, 0x81, 0x01, 0x80, 0x00.
  k = down ? BYTE(0x80 | ((k & 1) ^ 1)) : BYTE(k & 1);
  if (S().move.hwnd) {
    if (button == VK_LBUTTON && !down) {
      // The release ends the move loop; the loop wakes on an empty message.
      HWND h = S().move.hwnd;
      S().move = MoveLoop{};
      Post(h, WM_NULL, 0, 0);
    }
    return;
  }
  Target t = PointerTarget();
  if (!t.hwnd || !EnabledTarget(t.hwnd)) return;
  if (down && !S().capture) {
    HWND root = GetAncestor(t.hwnd, GA_ROOT);
    // Activation comes before the press is posted. It can run handlers that destroy the target,
    // hence the check after it.
    if (root != S().active) SetActiveWindow(root);
    if (!IsWindow(t.hwnd)) return;
  }
  POINT pt = S().pointer;
  if (t.hit == HTCLIENT)
    Post(t.hwnd, ButtonMessage(button, down, true), KeyFlags(), ClientPos(t.hwnd));
  else
    Post(t.hwnd, ButtonMessage(button, down, false), WPARAM(t.hit), MAKELPARAM(pt.x, pt.y));
}

void KeyChanged(UINT vk, bool down) {
  if (vk > 255) return;
  BYTE& k = S().keys[vk];
  bool was = k & 0x80;
  // Unlike a button, a key already down may go down again as a repeat; the toggle bit flips only
  // on the first press.
  k = down ? BYTE(0x80 | (was ? (k & 1) : ((k & 1) ^ 1))) : BYTE(k & 1);
  HWND target = S().focus ? S().focus : S().active;
  if (!target) return;
  // The repeat count is 1, bit 30 says the key was down before and bit 31 marks a release: a first
  // press gives 1, a repeat 0x40000001 and a release 0xC0000001.
  LPARAM lp = 1;
  if (was) lp |= LPARAM(1) << 30;
  if (!down) lp |= (LPARAM(1) << 30) | LPARAM(std::uint32_t(1u << 31));
  Post(target, down ? WM_KEYDOWN : WM_KEYUP, vk, lp);
}

void WindowMovedByPlatform(HWND hwnd, POINT topLeft) {
  Window* w = Find(hwnd);
  // Only top-level windows take screen coordinates here; a child's position is relative to its
  // parent.
  if (!w || !IsTopLevel(*w)) return;
  SetWindowPos(hwnd, 0, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace input
}  // namespace win
