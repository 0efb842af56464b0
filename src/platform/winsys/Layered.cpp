// Window regions and layered windows, and how a top-level window is described
// to the backend that shows it.
#include "platform/winsys/WindowSystem.h"

#include <cstring>

namespace win::detail {
namespace {

// Child windows are skipped because they have no surface or backend window of their own. The
// backend hears of the change before it is asked to present, and it gets 0 in place of a damage
// region.
void ShowChanged(Window& w) {
  if (!IsTopLevel(w)) return;
  CurrentBackend().WindowChanged(w.handle);
  if (Shown(w)) CurrentBackend().Present(w.handle, 0);
}

// Copies `size` pixels of a DC into a new 32-bit bitmap.
HBITMAP CopyPixels(HDC src, POINT from, SIZE size) {
  HBITMAP bmp = CreateDIBitmap32(size.cx, size.cy, 32);
  if (!bmp) return 0;
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, size.cx, size.cy, src, from.x, from.y, SRCCOPY);
  // The bitmap has to leave the DC before the DC goes, since the caller receives it as an ordinary
  // bitmap and owns it from then on.
  SelectObject(mem, old);
  DeleteDC(mem);
  return bmp;
}

}  // namespace
}  // namespace win::detail

namespace win {
using namespace detail;

// On success the window owns `rgn` and deletes it when it is replaced or the window's pixels are
// released; if the window is not found, the caller still owns it. Passing 0 removes the shape.
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // Handing the window its own region again must not delete it.
  if (w->region && w->region != rgn) DeleteObject(w->region);
  w->region = rgn;
  if (IsChildStyle(w->style)) {
    // A child's shape is cut out while drawing, so the parent must repaint what the old shape
    // covered. `w->rect` is already in the parent's coordinates.
    if (redraw && Shown(*w)) InvalidateParentArea(*w, w->rect);
  } else {
    ShowChanged(*w);
  }
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
  Window* w = Find(hwnd);
  if (!w || !w->region || !rgn) return ERROR;
  return CombineRgn(rgn, w->region, 0, RGN_COPY);
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, const POINT* dstPos, const SIZE* size, HDC srcDc, const POINT* srcPos,
                         COLORREF key, const BLENDFUNCTION* blend, DWORD flags) {
  Window* w = Find(hwnd);
  if (!w || IsChildStyle(w->style) || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
  if (size && (size->cx < 0 || size->cy < 0)) return FALSE;
  if (dstPos || size) {
    // A missing position or size becomes a "leave as is" flag, so the zeros passed in its place
    // have no effect.
    UINT swp = SWP_NOZORDER | SWP_NOACTIVATE | (dstPos ? 0u : UINT(SWP_NOMOVE)) | (size ? 0u : UINT(SWP_NOSIZE));
    SetWindowPos(hwnd, 0, dstPos ? dstPos->x : 0, dstPos ? dstPos->y : 0, size ? size->cx : 0, size ? size->cy : 0,
                 swp);
    // Moving or sizing can run window procedures that destroy the window, so the old pointer may
    // not be used past this point.
    if (!(w = Find(hwnd))) return FALSE;
  }
  if (srcDc) {
    SIZE s = size ? *size : SIZE{w->rect.Width(), w->rect.Height()};
    HBITMAP content = CopyPixels(srcDc, srcPos ? *srcPos : POINT{}, s);
    // The old layer is deleted only after the copy succeeded, so a failed copy leaves the previous
    // picture in place.
    if (!content) return FALSE;
    if (w->layer) DeleteObject(w->layer);
    w->layer = content;
  } else if (!w->layer) {
    w->layer = CreateDIBitmap32(w->rect.Width(), w->rect.Height(), 32);
  }
  w->layerFlags = flags;
  w->layerKey = key;
  w->layerAlpha = blend ? blend->SourceConstantAlpha : 255;
  w->layerPerPixel = blend && (blend->AlphaFormat & AC_SRC_ALPHA);
  // A layer and attributes exclude each other: whichever of the two functions ran last decides
  // what DescribeTopLevel reports.
  w->attributes = false;
  ShowChanged(*w);
  return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  Window* w = Find(hwnd);
  if (!w || IsChildStyle(w->style) || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
  if (w->layer) DeleteObject(w->layer);
  w->layer = 0;
  w->attributes = true;
  w->attrKey = key;
  w->attrAlpha = alpha;
  w->attrFlags = flags;
  // With the layer gone, the ordinary surface is what shows, so the window and its children are
  // marked for repainting.
  InvalidateWindow(*w, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  ShowChanged(*w);
  return TRUE;
}

void* GetUserProcAddress(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "UpdateLayeredWindow") == 0) return reinterpret_cast<void*>(&UpdateLayeredWindow);
  if (std::strcmp(name, "SetLayeredWindowAttributes") == 0) return reinterpret_cast<void*>(&SetLayeredWindowAttributes);
  return nullptr;
}

// Region and pixels are the window's own handles, not copies, so the receiver must not delete
// them. An unknown or child window yields a default view.
TopLevelView DescribeTopLevel(HWND hwnd) {
  TopLevelView v;
  Window* w = Find(hwnd);
  if (!w || IsChildStyle(w->style)) return v;
  using Mode = TopLevelView::Mode;
  v.hwnd = hwnd;
  v.rect = w->rect;
  v.region = w->region;
  v.shown = Shown(*w);
  v.pixels = w->surface;
  if (!(w->exStyle & WS_EX_LAYERED)) return v;
  if (w->layer) {
    v.pixels = w->layer;
    v.constantAlpha = w->layerAlpha;
    v.key = w->layerKey & 0xFFFFFF;
    // ULW_ALPHA wins when both flags are set.
    if (w->layerFlags & ULW_ALPHA)
      v.mode = w->layerPerPixel ? Mode::PerPixelAlpha : Mode::ConstantAlpha;
    else if (w->layerFlags & ULW_COLORKEY)
      v.mode = Mode::ColorKey;
    else
      v.mode = Mode::Opaque;
  } else if (w->attributes) {
    // The stored alpha counts only with LWA_ALPHA: alpha 128 with LWA_COLORKEY alone gives 255 and
    // Mode::ColorKey.
    v.constantAlpha = (w->attrFlags & LWA_ALPHA) ? w->attrAlpha : 255;
    v.key = w->attrKey & 0xFFFFFF;
    bool keyed = w->attrFlags & LWA_COLORKEY, alpha = w->attrFlags & LWA_ALPHA;
    v.mode = keyed && alpha ? Mode::ColorKeyAlpha : keyed ? Mode::ColorKey : alpha ? Mode::ConstantAlpha : Mode::Opaque;
  } else {
    // A layered window shows nothing until one of the two layered functions has supplied its
    // content.
    v.mode = Mode::Nothing;
    v.pixels = 0;
  }
  return v;
}

std::vector<HWND> TopLevelZOrder() { return S().topLevels; }

}  // namespace win
