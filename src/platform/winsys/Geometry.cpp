// Window geometry, z-order, visibility, minimizing, enabled state, activation
// and focus.
//
// Z-order: top-level windows form one list, top first, with WS_EX_TOPMOST
// windows in a band above the rest; a window always stays above the window
// that owns it. Children are ordered within their parent the same way.
#include "platform/winsys/WindowSystem.h"

#include <algorithm>

namespace win::detail {
namespace {

bool IsTopmost(HWND h) {
  Window* w = Find(h);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

// Moves every owned window above its owner, keeping the order otherwise.
void KeepOwnedAboveOwners(std::vector<HWND>& list) {
  // Each pass moves at most one window and then starts over, because the move shifts the indices.
  // With B owned by A, [A, B] becomes [B, A] and the next pass finds nothing to do. The bound of n
  // * n + 1 passes ends the loop even if windows own each other in a ring.
  for (std::size_t guard = 0; guard < list.size() * list.size() + 1; ++guard) {
    bool moved = false;
    for (std::size_t i = 0; i < list.size() && !moved; ++i) {
      Window* w = Find(list[i]);
      if (!w || !w->owner) continue;
      auto ownerIt = std::find(list.begin(), list.end(), w->owner);
      if (ownerIt == list.end() || std::size_t(ownerIt - list.begin()) > i) continue;
      // The owner is above: take the window out and put it just above the owner.
      HWND h = list[i];
      list.erase(list.begin() + std::ptrdiff_t(i));
      ownerIt = std::find(list.begin(), list.end(), w->owner);
      list.insert(ownerIt, h);
      moved = true;
    }
    if (!moved) return;
  }
}

// `h` must name an existing window. It is taken out first, so the bands are measured over the
// other windows alone.
void PlaceTopLevel(HWND h, HWND after) {
  Window* w = Find(h);
  auto& list = S().topLevels;
  std::erase(list, h);
  // The style changes before the bands are computed, since it decides which band the window
  // enters. HWND_TOP leaves the style alone and means the top of the window's present band.
  if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
  if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  auto bandBegin = w->exStyle & WS_EX_TOPMOST
                       ? list.begin()
                       : std::find_if(list.begin(), list.end(), [](HWND x) { return !IsTopmost(x); });
  auto bandEnd = w->exStyle & WS_EX_TOPMOST
                     ? std::find_if(list.begin(), list.end(), [](HWND x) { return !IsTopmost(x); })
                     : list.end();
  auto pos = bandBegin;
  if (after == HWND_BOTTOM) {
    pos = bandEnd;
  } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    auto it = std::find(list.begin(), list.end(), after);
    // The clamp keeps the window in its own band. Placing an ordinary W after T1 in [T1, T2, A,
    // B], with T1 and T2 topmost, asks for index 1 but gets 2: [T1, T2, W, A, B]. An `after` that
    // is not in the list leaves the window at the top of its band.
    if (it != list.end()) pos = std::clamp(it + 1, bandBegin, bandEnd);
  }
  list.insert(pos, h);
  KeepOwnedAboveOwners(list);
}

// Children have no topmost band: HWND_TOPMOST and HWND_NOTOPMOST act like HWND_TOP here and leave
// the style unchanged.
void PlaceChild(Window& parent, HWND h, HWND after) {
  auto& list = parent.children;
  std::erase(list, h);
  auto pos = list.begin();
  if (after == HWND_BOTTOM) {
    pos = list.end();
  } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    auto it = std::find(list.begin(), list.end(), after);
    if (it != list.end()) pos = it + 1;
  }
  list.insert(pos, h);
}

// Only the top-level order is reported to the backend, which has no native windows for children.
void Restack(Window& w, HWND after) {
  if (IsChildStyle(w.style)) {
    if (Window* p = Find(w.parent)) PlaceChild(*p, w.handle, after);
  } else {
    PlaceTopLevel(w.handle, after);
    CurrentBackend().Restacked(S().topLevels);
  }
}

// Climbs from `h` through parents and stops at the first window without the child style. A window
// counts as inside itself; an owned top-level window is not inside its owner.
bool InSubtree(HWND root, HWND h) {
  for (Window* w = Find(h); w; w = IsChildStyle(w->style) ? Find(w->parent) : nullptr) {
    if (w->handle == root) return true;
  }
  return false;
}

void MoveFocusOutOf(HWND hwnd) {
  if (!S().focus || !InSubtree(hwnd, S().focus)) return;
  HWND f = S().focus;
  Window* w = Find(hwnd);
  HWND next = (w && IsChildStyle(w->style)) ? w->parent : 0;
  // Focus is cleared before the message, so a handler that asks sees none, and the SetFocus below
  // does not send WM_KILLFOCUS to `f` again. The handler may destroy `next`, hence the IsWindow
  // test.
  S().focus = 0;
  Call(f, WM_KILLFOCUS, next.Id(), 0);
  if (next && IsWindow(next)) SetFocus(next);
}

// Activation is only noted here and carried out once the whole batch has been reported. A zero
// `hwnd` stands for a record whose window was gone.
struct Applied {
  HWND hwnd;
  bool activate;
};

// Changes one window as the record says; messages are sent by the caller.
Applied Apply(WINDOWPOS& p) {
  Window* w = Find(p.hwnd);
  if (!w) return {0, false};
  RECT old = w->rect;
  bool wasShown = Shown(*w);
  // A move keeps the old size, and a resize then works from the moved corner. From (10, 10, 110,
  // 60), moving to (30, 20) gives (30, 20, 130, 70); a size of -5 by 40 then gives (30, 20, 30,
  // 60), as negative sizes count as 0.
  if (!(p.flags & SWP_NOMOVE)) {
    w->rect = RECT{p.x, p.y, p.x + old.Width(), p.y + old.Height()};
  }
  if (!(p.flags & SWP_NOSIZE)) {
    w->rect.right = w->rect.left + std::max(0, p.cx);
    w->rect.bottom = w->rect.top + std::max(0, p.cy);
  }
  bool moved = w->rect.left != old.left || w->rect.top != old.top;
  bool sized = w->rect.Width() != old.Width() || w->rect.Height() != old.Height();
  // Written back into the record, so WM_WINDOWPOSCHANGED tells its receiver what really changed
  // and not just what was asked for.
  if (!moved) p.flags |= SWP_NOCLIENTMOVE;
  if (!sized) p.flags |= SWP_NOCLIENTSIZE;
  bool restacked = !(p.flags & SWP_NOZORDER);
  if (restacked) Restack(*w, p.hwndInsertAfter);
  if ((p.flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) w->style |= WS_VISIBLE;
  if ((p.flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) w->style &= ~WS_VISIBLE;
  bool nowShown = Shown(*w);
  bool changed = moved || sized || restacked || wasShown != nowShown;

  if (IsChildStyle(w->style)) {
    // A child shares its top-level's surface, so the parent area it used to cover must be
    // repainted as well as the child itself.
    if (!(p.flags & SWP_NOREDRAW) && changed) {
      if (wasShown) InvalidateParentArea(*w, old);
      if (nowShown) InvalidateWindow(*w, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
  } else {
    // A top-level window that only moves keeps its pixels; it is repainted when its size changes
    // or it becomes shown. The z-order was already reported by Restack.
    if (nowShown && (sized || !wasShown) && !(p.flags & SWP_NOREDRAW))
      InvalidateWindow(*w, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (moved || sized || wasShown != nowShown) CurrentBackend().WindowChanged(p.hwnd);
  }
  // Focus leaves before another window is activated. For a child it goes to the parent; for a
  // top-level window it is just cleared.
  if (wasShown && !nowShown) MoveFocusOutOf(p.hwnd);
  bool activate =
      IsTopLevel(*w) && nowShown && !(p.flags & SWP_NOACTIVATE) && (restacked || (p.flags & SWP_SHOWWINDOW));
  if (IsTopLevel(*w) && wasShown && !nowShown && S().active == p.hwnd) ActivateNextAfter(p.hwnd);
  return {p.hwnd, activate};
}

// All records are announced, then applied together, then reported: a batch
// never shows a state where some of its windows moved and others did not.
void ApplyPositions(std::vector<WINDOWPOS> moves) {
  // The handler gets a pointer to the record itself, so what it writes there is what Apply uses.
  // Handlers can destroy windows of the batch, so existence is tested again before each message.
  for (WINDOWPOS& p : moves) {
    if (IsWindow(p.hwnd)) Call(p.hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&p));
  }
  std::vector<Applied> applied;
  for (WINDOWPOS& p : moves) applied.push_back(Apply(p));
  for (WINDOWPOS& p : moves) {
    if (IsWindow(p.hwnd)) Call(p.hwnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&p));
  }
  for (const Applied& a : applied) {
    if (a.activate && IsWindow(a.hwnd)) SetActiveWindow(a.hwnd);
  }
}

// Gathers windows owned directly or through other owned windows, each followed by its own; `owner`
// is left out. The result is a copy, so callers can send messages while the z-order changes.
std::vector<HWND> OwnedTree(HWND owner) {
  std::vector<HWND> out;
  for (HWND h : S().topLevels) {
    Window* w = Find(h);
    if (w && w->owner == owner) {
      out.push_back(h);
      auto more = OwnedTree(h);
      out.insert(out.end(), more.begin(), more.end());
    }
  }
  return out;
}

void Minimize(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || (w->style & WS_MINIMIZE)) return;
  w->style |= WS_MINIMIZE | WS_VISIBLE;
  for (HWND o : OwnedTree(hwnd)) {
    Window* ow = Find(o);
    // Only windows visible now are hidden and marked, so Restore does not bring up one that the
    // program had hidden itself.
    if (ow && (ow->style & WS_VISIBLE)) {
      Call(o, WM_SHOWWINDOW, FALSE, 1);  // SW_PARENTCLOSING
      // The handler may have destroyed the window, so it is looked up again before its style is
      // touched.
      if ((ow = Find(o))) {
        ow->style &= ~WS_VISIBLE;
        ow->hiddenByOwner = true;
        CurrentBackend().WindowChanged(o);
      }
    }
  }
  MoveFocusOutOf(hwnd);
  if (IsTopLevel(*w)) CurrentBackend().WindowChanged(hwnd);
  if (S().active == hwnd) ActivateNextAfter(hwnd);
  Call(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
}

void Restore(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !(w->style & WS_MINIMIZE)) return;
  w->style &= ~WS_MINIMIZE;
  w->style |= WS_VISIBLE;
  InvalidateWindow(*w, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  if (IsTopLevel(*w)) CurrentBackend().WindowChanged(hwnd);
  for (HWND o : OwnedTree(hwnd)) {
    Window* ow = Find(o);
    // The mark is cleared as it is used, so a later Restore does not show this window again on the
    // strength of an old minimize.
    if (ow && ow->hiddenByOwner) {
      ow->hiddenByOwner = false;
      ow->style |= WS_VISIBLE;
      InvalidateWindow(*ow, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      CurrentBackend().WindowChanged(o);
      Call(o, WM_SHOWWINDOW, TRUE, 3);  // SW_PARENTOPENING
    }
  }
  RECT r = w->rect;
  Call(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.Width(), r.Height()));
}

void ShowVisible(HWND hwnd, bool activate) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (!(w->style & WS_VISIBLE)) {
    Call(hwnd, WM_SHOWWINDOW, TRUE, 0);
    // Shown without activation, whatever `activate` says; the step below decides that, and so also
    // covers a window that was already visible.
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  w = Find(hwnd);
  if (activate && w && IsTopLevel(*w) && Shown(*w)) SetActiveWindow(hwnd);
}

}  // namespace

void BringToTop(HWND hwnd) {
  if (Window* w = Find(hwnd)) Restack(*w, HWND_TOP);
}

// For a window being taken away. A handle that is not a top-level window removes nothing, but the
// backend is still sent the order.
void RemoveFromZOrder(HWND hwnd) {
  std::erase(S().topLevels, hwnd);
  CurrentBackend().Restacked(S().topLevels);
}

// Prefers the owner, so closing a dialog returns to the window it belongs to. Otherwise it takes
// the highest window that is shown, enabled, not being destroyed and not a tool window.
void ActivateNextAfter(HWND leaving) {
  Window* l = Find(leaving);
  HWND next = 0;
  if (l && l->owner) {
    Window* o = Find(l->owner);
    if (o && Shown(*o) && !(o->style & WS_DISABLED)) next = o->handle;
  }
  for (std::size_t i = 0; !next && i < S().topLevels.size(); ++i) {
    Window* w = Find(S().topLevels[i]);
    if (w && w->handle != leaving && !w->destroying && Shown(*w) && !(w->style & WS_DISABLED) &&
        !(w->exStyle & WS_EX_TOOLWINDOW))
      next = w->handle;
  }
  if (next) {
    SetActiveWindow(next);
    return;
  }
  // Nothing can take over: the active window and any focus inside it are cleared before their
  // messages go out, so handlers already see the new state.
  HWND old = S().active;
  S().active = 0;
  if (S().focus && InSubtree(old, S().focus)) {
    HWND f = S().focus;
    S().focus = 0;
    Call(f, WM_KILLFOCUS, 0, 0);
  }
  if (old) Call(old, WM_ACTIVATE, WA_INACTIVE, 0);
}

}  // namespace win::detail

namespace win {
using namespace detail;

BOOL GetWindowRect(HWND hwnd, RECT* out) {
  Window* w = Find(hwnd);
  if (!w || !out) return FALSE;
  *out = ScreenRect(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
  Window* w = Find(hwnd);
  if (!w || !out) return FALSE;
  *out = ClientRect(*w);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  Window* w = Find(hwnd);
  if (!w || !p) return FALSE;
  // Client coordinates start at the window's own top-left corner, with no frame to add. For a
  // window at (100, 50) on the screen, (5, 7) becomes (105, 57).
  RECT r = ScreenRect(*w);
  p->x += r.left;
  p->y += r.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  Window* w = Find(hwnd);
  if (!w || !p) return FALSE;
  RECT r = ScreenRect(*w);
  p->x -= r.left;
  p->y -= r.top;
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
  return SetWindowPos(hwnd, 0, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : UINT(SWP_NOREDRAW)));
}

// A batch of one, so single and deferred moves send the same messages in the same order. TRUE
// means the window existed at the call, even if a handler then destroys it.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!Find(hwnd)) return FALSE;
  ApplyPositions({WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags}});
  return TRUE;
}

// `count` only reserves room; a batch may grow past it, and 0 is accepted.
HDWP BeginDeferWindowPos(int count) {
  if (count < 0) return 0;
  HDWP h(S().nextBatch++);
  S().batches[h].moves.reserve(std::size_t(count));
  return h;
}

HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto it = S().batches.find(batch);
  if (it == S().batches.end()) return 0;
  if (!Find(hwnd)) {
    // As with a failed allocation, the whole batch is given up.
    S().batches.erase(it);
    return 0;
  }
  auto& moves = it->second.moves;
  auto same = std::find_if(moves.begin(), moves.end(), [hwnd](const WINDOWPOS& p) { return p.hwnd == hwnd; });
  if (same == moves.end()) {
    moves.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return batch;
  }
  // A second entry for the same window merges into the first.
  WINDOWPOS& p = *same;
  // Each aspect the new call sets replaces the earlier value, and one it excludes keeps it. A move
  // to (10, 20) followed by a size-only call of 300 by 200 ends as one record doing both.
  if (!(flags & SWP_NOMOVE)) {
    p.x = x;
    p.y = y;
    p.flags &= ~SWP_NOMOVE;
  }
  if (!(flags & SWP_NOSIZE)) {
    p.cx = cx;
    p.cy = cy;
    p.flags &= ~SWP_NOSIZE;
  }
  if (!(flags & SWP_NOZORDER)) {
    p.hwndInsertAfter = insertAfter;
    p.flags &= ~SWP_NOZORDER;
  }
  // The three exclusion flags come from the merge above; every other flag is taken from the latest
  // call alone.
  UINT kept = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  p.flags = (p.flags & kept) | (flags & ~kept);
  return batch;
}

BOOL EndDeferWindowPos(HDWP batch) {
  auto it = S().batches.find(batch);
  if (it == S().batches.end()) return FALSE;
  // The batch is removed before it is applied, because handlers run meanwhile and may begin or end
  // batches themselves. Its handle is no longer valid by then.
  std::vector<WINDOWPOS> moves = std::move(it->second.moves);
  S().batches.erase(it);
  ApplyPositions(std::move(moves));
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  // Read before anything changes: the result is the earlier visibility, not success.
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) break;
      Call(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    case SW_SHOWNORMAL:
      // Restore does nothing unless the window is minimized. If it was, it is already visible
      // afterwards and ShowVisible has only the activation left to do.
      Restore(hwnd);
      ShowVisible(hwnd, true);
      break;
    case SW_SHOWNOACTIVATE:
      Restore(hwnd);
      ShowVisible(hwnd, false);
      break;
    case SW_SHOW: ShowVisible(hwnd, true); break;
    case SW_SHOWNA: ShowVisible(hwnd, false); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      // Minimize sets WS_VISIBLE without announcing it, so a hidden window is told here first.
      if (!wasVisible) Call(hwnd, WM_SHOWWINDOW, TRUE, 0);
      Minimize(hwnd);
      break;
    case SW_RESTORE:
      Restore(hwnd);
      ShowVisible(hwnd, true);
      break;
    default: return wasVisible;
  }
  return wasVisible;
}

// Asks Shown, whereas ShowWindow reports the window's own WS_VISIBLE bit.
BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && Shown(*w)) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && (w->style & WS_MINIMIZE)) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  // Already in the wanted state, so no WM_ENABLE is sent. The result is the earlier disabled
  // state; FALSE can mean enabled before or no such window.
  if (bool(enable) == !wasDisabled) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    // A disabled window must not keep keyboard or pointer, nor may a child inside it. Focus is
    // dropped without a successor.
    if (S().focus && InSubtree(hwnd, S().focus)) {
      HWND f = S().focus;
      S().focus = 0;
      Call(f, WM_KILLFOCUS, 0, 0);
    }
    if (S().capture && InSubtree(hwnd, S().capture)) ReleaseCapture();
  }
  Call(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd) {
  HWND old = S().focus;
  if (!hwnd) {
    S().focus = 0;
    if (old) Call(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Window* w = Find(hwnd);
  if (!w || (w->style & WS_DISABLED)) return 0;
  Window* top = Root(w);
  // Activation comes first and runs handlers, which may destroy `hwnd` or move the focus. That is
  // why the window is tested and `old` read again below.
  if (S().active != top->handle) SetActiveWindow(top->handle);
  if (!IsWindow(hwnd)) return 0;
  old = S().focus;
  if (old == hwnd) return old;
  S().focus = hwnd;
  if (old) Call(old, WM_KILLFOCUS, hwnd.Id(), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere; then this window is not told that
  // it has it.
  if (S().focus == hwnd) Call(hwnd, WM_SETFOCUS, old.Id(), 0);
  return old;
}

HWND GetFocus() { return S().focus; }

HWND SetActiveWindow(HWND hwnd) {
  // A child stands for its top-level window, which is what becomes active.
  Window* w = Root(Find(hwnd));
  if (!w) return 0;
  hwnd = w->handle;
  HWND old = S().active;
  if (old == hwnd) return old;
  // Stored before any message, so a handler that activates the same window again returns at once
  // instead of recursing.
  S().active = hwnd;
  if (old && IsWindow(old)) Call(old, WM_ACTIVATE, WA_INACTIVE, hwnd.Id());
  // If the handler destroyed this window or activated another, that outcome stands and the
  // remaining steps are skipped.
  if (!IsWindow(hwnd) || S().active != hwnd) return old;
  // Focus may not stay outside the active window. None is given to the new one here; its
  // WM_ACTIVATE handler can call SetFocus.
  if (S().focus && !InSubtree(hwnd, S().focus)) {
    HWND f = S().focus;
    S().focus = 0;
    Call(f, WM_KILLFOCUS, 0, 0);
  }
  BringToTop(hwnd);
  Call(hwnd, WM_ACTIVATE, WA_ACTIVE, old.Id());
  return old;
}

HWND GetActiveWindow() { return S().active; }

BOOL SetForegroundWindow(HWND hwnd) {
  if (!Find(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

// Foreground and active are the same here, so this is 0 when none of the program's windows is
// active.
HWND GetForegroundWindow() { return S().active; }

}  // namespace win
