// Update regions, painting and the top-level surfaces.
//
// Every top-level window owns one 32-bit surface of its size; its children
// draw into it at their offset, clipped to the part of them that shows
// (ancestors' client areas, window regions, WS_CLIPSIBLINGS, WS_CLIPCHILDREN).
// What is drawn is recorded as damage and presented when the thread runs out of
// messages, so a burst of paints reaches the screen as one update of only the
// changed area.
#include "platform/winsys/WindowSystem.h"

#include <algorithm>

namespace win::detail {

// The caller owns the result. A source of 0 gives an empty region, whereas Redraw reads an area of
// 0 as the whole window, so callers test for 0 before copying.
HRGN CopyRgn(HRGN src) {
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  if (src) CombineRgn(r, src, 0, RGN_COPY);
  return r;
}

bool RgnEmpty(HRGN rgn) {
  RECT box{};
  return !rgn || GetRgnBox(rgn, &box) == NULLREGION;
}

namespace {

// `shape` is relative to the window's own corner and is moved to that of `r` first. With `r`
// starting at (10,20), a shape covering (0,0)-(5,5) removes (10,20)-(15,25).
void SubtractRect(HRGN from, const RECT& r, HRGN shape) {
  Rgn cut(CreateRectRgnIndirect(&r));
  if (shape) {
    Rgn s(CopyRgn(shape));
    OffsetRgn(s.get(), r.left, r.top);
    CombineRgn(cut.get(), cut.get(), s.get(), RGN_AND);
  }
  CombineRgn(from, from, cut.get(), RGN_DIFF);
}

// The window's own rectangle in surface coordinates, cut to its region.
void IntersectOwnArea(HRGN rgn, const Window& w) {
  POINT o = SurfaceOffset(w);
  RECT r{o.x, o.y, o.x + w.rect.Width(), o.y + w.rect.Height()};
  Rgn own(CreateRectRgnIndirect(&r));
  // A top-level window's region is not cut out here; the backend receives it through
  // DescribeTopLevel.
  if (w.region && IsChildStyle(w.style)) {
    Rgn s(CopyRgn(w.region));
    OffsetRgn(s.get(), o.x, o.y);
    CombineRgn(own.get(), own.get(), s.get(), RGN_AND);
  }
  CombineRgn(rgn, rgn, own.get(), RGN_AND);
}

void SubtractSiblingsAbove(HRGN rgn, const Window& w) {
  Window* p = Find(w.parent);
  if (!p) return;
  POINT po = SurfaceOffset(*p);
  for (HWND s : p->children) {
    // Children are listed topmost first, so everything before the window itself lies above it. For
    // children A, B, C and window C, the visible ones of A and B are subtracted.
    if (s == w.handle) break;
    Window* sw = Find(s);
    if (!sw || !(sw->style & WS_VISIBLE)) continue;
    RECT r = sw->rect;
    OffsetRect(&r, po.x, po.y);
    SubtractRect(rgn, r, sw->region);
  }
}

void CollectPaintable(Window& w, HWND filter, HWND& found) {
  if (found || !Shown(w)) return;
  // Only windows of the calling thread are reported, but the search still descends through windows
  // of other threads. A parent is found before its children.
  if ((w.update || w.internalPaint) && (filter == 0 || filter == w.handle) && w.thread == std::this_thread::get_id()) {
    found = w.handle;
    return;
  }
  // Bottom child first, so that overlapping siblings end up in z-order.
  for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
    if (Window* cw = Find(*it)) CollectPaintable(*cw, filter, found);
    if (found) return;
  }
}

// `area` is in client coordinates, and 0 stands for the whole client area. Together the steps keep
// one rule: `w.update` is either 0 or a region that is not empty, so testing the handle is enough
// to know whether painting is due.
void MarkUpdate(Window& w, HRGN area, UINT flags) {
  RECT client = ClientRect(w);
  Rgn add(CreateRectRgnIndirect(&client));
  if (area) CombineRgn(add.get(), add.get(), area, RGN_AND);
  if (flags & RDW_INVALIDATE) {
    if (!RgnEmpty(add.get())) {
      if (!w.update) w.update = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(w.update, w.update, add.get(), RGN_OR);
      if (flags & RDW_ERASE) w.erase = true;
    }
  }
  if (flags & RDW_INTERNALPAINT) w.internalPaint = true;
  if (flags & RDW_VALIDATE) {
    if (w.update) {
      CombineRgn(w.update, w.update, add.get(), RGN_DIFF);
      if (RgnEmpty(w.update)) {
        DeleteObject(w.update);
        w.update = 0;
      }
    }
    // A pending erase outlives a partial validation, because the rest of the update region still
    // needs its background.
    if (!w.update || (flags & RDW_NOERASE)) w.erase = false;
  }
  if (flags & RDW_NOINTERNALPAINT) w.internalPaint = false;
}

void Redraw(Window& w, HRGN area, UINT flags) {
  if (!Shown(w)) return;
  MarkUpdate(w, area, flags);
  // RDW_ALLCHILDREN overrides both RDW_NOCHILDREN and the style. With neither flag, the children
  // are included unless the window has WS_CLIPCHILDREN.
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w.style & WS_CLIPCHILDREN));
  if (!children) return;
  for (HWND c : w.children) {
    Window* cw = Find(c);
    if (!cw) continue;
    if (area) {
      Rgn sub(CopyRgn(area));
      // Each level shifts the area into the child's coordinates: for a child at (30,40), the
      // parent's point (35,50) becomes (5,10).
      OffsetRgn(sub.get(), -cw->rect.left, -cw->rect.top);
      Redraw(*cw, sub.get(), flags);
    } else {
      Redraw(*cw, 0, flags);
    }
  }
}

void PaintNow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !Shown(*w)) return;
  if (w->update || w->internalPaint) {
    MSG m{};
    m.hwnd = hwnd.Id();
    m.message = WM_PAINT;
    // Dispatching directly bypasses the queue. DispatchMessageW also validates whatever the
    // procedure leaves unpainted.
    DispatchMessageW(&m);
  }
  // The procedure may have destroyed the window or changed its children, hence the new lookup and
  // the copied list; children that have gone since are dropped by the lookup in the recursive
  // call.
  w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> children = w->children;
  // Bottom child first, so that overlapping siblings end up in z-order.
  for (auto it = children.rbegin(); it != children.rend(); ++it) PaintNow(*it);
}

}  // namespace

// The result is in surface coordinates and belongs to the caller. It starts as the whole surface
// and shrinks on the way up from the window to its top-level window, so a child never shows
// outside any ancestor.
HRGN VisibleRegion(const Window& w) {
  Window* top = Root(const_cast<Window*>(&w));
  RECT all{0, 0, top->rect.Width(), top->rect.Height()};
  HRGN rgn = CreateRectRgnIndirect(&all);
  for (const Window* c = &w; c && IsChildStyle(c->style); c = Find(c->parent)) {
    IntersectOwnArea(rgn, *c);
    if (c->style & WS_CLIPSIBLINGS) SubtractSiblingsAbove(rgn, *c);
  }
  if (w.style & WS_CLIPCHILDREN) {
    POINT o = SurfaceOffset(w);
    for (HWND ch : w.children) {
      Window* cw = Find(ch);
      if (!cw || !(cw->style & WS_VISIBLE)) continue;
      RECT r = cw->rect;
      OffsetRect(&r, o.x, o.y);
      SubtractRect(rgn, r, cw->region);
    }
  }
  return rgn;
}

void InvalidateWindow(Window& w, HRGN area, UINT flags) { Redraw(w, area, flags); }

void InvalidateParentArea(Window& child, const RECT& rectInParent) {
  Window* p = Find(child.parent);
  if (!p) return;
  Rgn area(CreateRectRgnIndirect(&rectInParent));
  // The parent's children are included because the exposed area may also belong to siblings of
  // this child.
  Redraw(*p, area.get(), RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Has to run before a DC is created on the surface. If the size is unchanged, surface and damage
// stay as they are; otherwise a new surface is made and all of it counts as damaged.
void EnsureSurface(Window& top) {
  int w = std::max<LONG>(top.rect.Width(), 0), h = std::max<LONG>(top.rect.Height(), 0);
  if (top.surface) {
    BITMAP bm{};
    GetObject(top.surface, sizeof bm, &bm);
    if (bm.bmWidth == w && bm.bmHeight == h) return;
    // A DC handed out earlier may still point at the old surface.
    S().retiredSurfaces.push_back(top.surface);
    top.surface = 0;
  }
  top.surface = CurrentBackend().CreateSurface(w, h);
  if (!top.surface) top.surface = CreateDIBitmap32(w, h, 32);
  if (top.damage) DeleteObject(top.damage);
  top.damage = CreateRectRgn(0, 0, w, h);
}

// `surfaceArea` is in surface coordinates and 0 means the whole surface. Damage adds up until
// PresentDamage takes it.
void AddDamage(Window& top, HRGN surfaceArea) {
  if (!top.damage) top.damage = CreateRectRgn(0, 0, 0, 0);
  if (surfaceArea) {
    CombineRgn(top.damage, top.damage, surfaceArea, RGN_OR);
  } else {
    Rgn all(CreateRectRgn(0, 0, top.rect.Width(), top.rect.Height()));
    CombineRgn(top.damage, top.damage, all.get(), RGN_OR);
  }
}

void PresentDamage() {
  std::vector<HWND> tops = S().topLevels;
  for (HWND h : tops) {
    Window* w = Find(h);
    if (!w || !w->damage || !w->surface) continue;
    if (RgnEmpty(w->damage)) continue;
    Rgn damage(w->damage);
    // The window gets a fresh region before the backend is called, so damage added during the
    // presentation is kept for the next one. Damage of a window that is not shown is dropped.
    w->damage = CreateRectRgn(0, 0, 0, 0);
    if (Shown(*w)) CurrentBackend().Present(h, damage.get());
  }
  // Replaced surfaces can be freed only once no handed-out DC is left that might still draw into
  // one of them.
  if (S().liveDcs.empty()) {
    for (HBITMAP b : S().retiredSurfaces) DeleteObject(b);
    S().retiredSurfaces.clear();
  }
}

// Looking does not change any state, so the same window is found again until BeginPaint or a
// validation clears its update.
HWND NextWindowToPaint(HWND filter) {
  HWND found = 0;
  for (HWND h : S().topLevels) {
    if (Window* w = Find(h)) CollectPaintable(*w, filter, found);
    if (found) break;
  }
  return found;
}

void ReleaseWindowPixels(Window& w) {
  if (w.update) DeleteObject(w.update);
  if (w.region) DeleteObject(w.region);
  if (w.layer) DeleteObject(w.layer);
  if (w.damage) DeleteObject(w.damage);
  if (w.surface) {
    if (!S().liveDcs.empty())
      S().retiredSurfaces.push_back(w.surface);
    else
      DeleteObject(w.surface);
  }
  // Clearing the handles keeps a later call from deleting the same objects twice.
  w.update = w.region = w.damage = 0;
  w.layer = w.surface = 0;
}

}  // namespace win::detail

namespace win {
using namespace detail;

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  Rgn area;
  // `rgn` takes precedence over `rect`; with neither, the area stays 0 and the whole window is
  // meant.
  if (rgn) {
    area = Rgn(CopyRgn(rgn));
  } else if (rect) {
    area = Rgn(CreateRectRgnIndirect(rect));
  }
  Redraw(*w, area.get(), flags);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    PaintNow(hwnd);
    PresentDamage();
  }
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  return RedrawWindow(hwnd, rect, 0, RDW_INVALIDATE | (erase ? UINT(RDW_ERASE) : 0u));
}

BOOL UpdateWindow(HWND hwnd) {
  if (!Find(hwnd)) return FALSE;
  PaintNow(hwnd);
  PresentDamage();
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = Find(hwnd);
  if (!w || !ps) return 0;
  Window* top = Root(w);
  EnsureSurface(*top);
  // Ownership of the update region passes from the window to this function. Region and flags are
  // cleared before WM_ERASEBKGND is sent, so an invalidation made while erasing stays pending for
  // the next paint.
  Rgn update(w->update ? w->update : CreateRectRgn(0, 0, 0, 0));
  w->update = 0;
  bool erase = w->erase;
  w->erase = false;
  w->internalPaint = false;

  POINT o = SurfaceOffset(*w);
  RECT box{};
  GetRgnBox(update.get(), &box);
  // The box is taken before the region is offset, because `rcPaint` is in client coordinates while
  // the clip needs surface coordinates. With a child at offset (30,40), an update at (0,0) is
  // clipped at (30,40).
  ps->rcPaint = box;
  OffsetRgn(update.get(), o.x, o.y);
  Rgn clip(VisibleRegion(*w));
  CombineRgn(clip.get(), clip.get(), update.get(), RGN_AND);
  AddDamage(*top, clip.get());
  HDC dc = CreateSurfaceDC(top->surface, o, clip.get());
  S().liveDcs.insert(dc);
  ps->hdc = dc;
  ps->fErase = TRUE;
  if (erase) ps->fErase = Call(hwnd, WM_ERASEBKGND, WPARAM(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  // A DC can be ended once; a second call no longer finds it among the live DCs and returns FALSE.
  if (!ps || !S().liveDcs.erase(ps->hdc)) return FALSE;
  DeleteDC(ps->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    HDC dc = CreateCompatibleDC(0);
    S().liveDcs.insert(dc);
    return dc;
  }
  Window* w = Find(hwnd);
  if (!w) return 0;
  Window* top = Root(w);
  EnsureSurface(*top);
  Rgn clip(VisibleRegion(*w));
  // What the caller will draw is unknown, so the entire visible part counts as damaged. Until
  // ReleaseDC the DC also keeps retired surfaces from being freed.
  AddDamage(*top, clip.get());
  HDC dc = CreateSurfaceDC(top->surface, SurfaceOffset(*w), clip.get());
  S().liveDcs.insert(dc);
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  // Only DCs this module handed out are taken back.
  if (!S().liveDcs.erase(dc)) return 0;
  DeleteDC(dc);
  return 1;
}

}  // namespace win
