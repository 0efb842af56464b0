/*
 * Turns a window into a layered one showing a bitmap, or back into an ordinary window. ApplyBitmap
 * reads the bitmap's description, picks alpha blending, a colour key or no layering from the
 * settings, sets the extended style and then hands the picture to UpdateLayeredWindow. Window
 * system calls go through LayeredWindowPlatform, whose methods simply forward, so another
 * implementation can be passed to the constructor. TPerPixelLayeredWindowMaker supplies the step
 * from a bitmap object to its handle.
 */
#include "gui/util/LayeredWindow.h"

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

namespace gs {

// ---- the window system's own operations -------------------------------------

win::LONG LayeredWindowPlatform::GetWindowLong(win::HWND hwnd, int index) { return win::GetWindowLong(hwnd, index); }
win::LONG LayeredWindowPlatform::SetWindowLong(win::HWND hwnd, int index, win::LONG value) {
  return win::SetWindowLong(hwnd, index, value);
}
win::BOOL LayeredWindowPlatform::RedrawWindow(win::HWND hwnd, const win::RECT* rect, win::HRGN rgn, win::UINT flags) {
  return win::RedrawWindow(hwnd, rect, rgn, flags);
}
win::BOOL LayeredWindowPlatform::GetWindowRect(win::HWND hwnd, win::RECT* out) { return win::GetWindowRect(hwnd, out); }
win::HDC LayeredWindowPlatform::GetDC(win::HWND hwnd) { return win::GetDC(hwnd); }
int LayeredWindowPlatform::ReleaseDC(win::HWND hwnd, win::HDC dc) { return win::ReleaseDC(hwnd, dc); }
win::HDC LayeredWindowPlatform::CreateCompatibleDC(win::HDC dc) { return win::CreateCompatibleDC(dc); }
win::BOOL LayeredWindowPlatform::DeleteDC(win::HDC dc) { return win::DeleteDC(dc); }
win::HGDIOBJ LayeredWindowPlatform::SelectObject(win::HDC dc, win::HGDIOBJ obj) { return win::SelectObject(dc, obj); }
int LayeredWindowPlatform::GetObject(win::HGDIOBJ obj, int size, void* out) { return win::GetObject(obj, size, out); }
void* LayeredWindowPlatform::GetUserProcAddress(const char* name) { return win::GetUserProcAddress(name); }

LayeredWindowPlatform& LayeredWindowPlatform::Default() {
  // Allocated once and not deleted, so the reference stays valid even while other static objects
  // are destroyed at exit.
  static LayeredWindowPlatform* const platform = new LayeredWindowPlatform;
  return *platform;
}

// ---- the window maker -------------------------------------------------------------

namespace {

// AC_SRC_OVER, no flags, opaque, per-pixel alpha: the word 0x01FF0000 in memory.
win::BLENDFUNCTION StartingBlend() {
  win::BLENDFUNCTION blend;
  blend.BlendOp = win::AC_SRC_OVER;
  blend.BlendFlags = 0;
  blend.SourceConstantAlpha = 255;
  blend.AlphaFormat = win::AC_SRC_ALPHA;
  return blend;
}

// The only two style bits this code changes; SetLayeredStyle compares and replaces them as a pair.
constexpr win::DWORD kLayeringStyles = win::WS_EX_LAYERED | win::WS_EX_TRANSPARENT;
constexpr win::UINT kRedrawAll = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_FRAME;
// 0x0001 invalidate + 0x0004 erase + 0x0080 all children + 0x0400 frame = 0x0485.
static_assert(kRedrawAll == 0x0485);

}  // namespace

PerPixelLayeredWindowBase::PerPixelLayeredWindowBase(LayeredWindowPlatform& platform) : m_platform(platform) {
  // Looked up by name, so the pointer may be null; UpdateLayer checks it before use.
  m_updateLayeredWindow =
      reinterpret_cast<win::UpdateLayeredWindowProc>(m_platform.GetUserProcAddress("UpdateLayeredWindow"));
}

bool PerPixelLayeredWindowBase::PerPixelReady(const win::BITMAP& info, bool perPixelEnabled) {
  return info.bmBitsPixel == 32 && perPixelEnabled;
}

void PerPixelLayeredWindowBase::ApplyBitmap(win::HWND window, vcl::TObject* bitmap) {
  const win::HBITMAP handle = GetBitmapHandle(bitmap);
  // A bitmap without a handle describes as 0 x 0 at 0 bits a pixel.
  win::BITMAP info;
  if (!m_platform.GetObject(handle, sizeof info, &info)) info = win::BITMAP{};
  const bool usable = PerPixelReady(info, m_perPixelAlphaEnabled);

  // Constant alpha wins over the colour key and does not need a 32-bit bitmap. A usable 32-bit
  // bitmap also takes this branch, with its constant alpha left at 255 when that setting is off.
  if (m_constantAlphaEnabled || usable) {
    win::BLENDFUNCTION blend = StartingBlend();
    // The style must be set before UpdateLayer, because UpdateLayeredWindow fails on a window
    // without WS_EX_LAYERED.
    SetLayeredStyle(window, true, m_clickThrough);
    if (m_constantAlphaEnabled) blend.SourceConstantAlpha = m_constantAlpha;
    UpdateLayer(window, handle, info, blend, win::ULW_ALPHA);
  } else if (m_colorKeyEnabled) {
    SetLayeredStyle(window, true, m_clickThrough);
    UpdateLayer(window, handle, info, StartingBlend(), win::ULW_COLORKEY);
  } else {
    // Only the layering goes; the click-through setting still applies, unlike in RemoveLayering.
    Unlayer(window, false);
  }
}

void PerPixelLayeredWindowBase::ApplyBitmap(vcl::TWinControl* window, vcl::TObject* bitmap) {
  ApplyBitmap(window->Handle(), bitmap);
}

void PerPixelLayeredWindowBase::RemoveLayering(win::HWND window) { Unlayer(window, true); }

void PerPixelLayeredWindowBase::RemoveLayering(vcl::TWinControl* window) { RemoveLayering(window->Handle()); }

bool PerPixelLayeredWindowBase::SetLayeredStyle(win::HWND window, bool layered, bool transparent) {
  const auto ex = win::DWORD(m_platform.GetWindowLong(window, win::GWL_EXSTYLE));
  const win::DWORD want =
      (transparent ? win::DWORD(win::WS_EX_TRANSPARENT) : 0u) | (layered ? win::DWORD(win::WS_EX_LAYERED) : 0u);
  // Returning false when both bits already match avoids a needless style change, and tells Unlayer
  // that no repaint is needed.
  if ((ex & kLayeringStyles) == want) return false;
  // Other style bits are kept: 0x00080008 (layered, topmost) with only click-through wanted
  // becomes 0x00000028.
  m_platform.SetWindowLong(window, win::GWL_EXSTYLE, win::LONG((ex & ~kLayeringStyles) | want));
  return true;
}

void PerPixelLayeredWindowBase::Unlayer(win::HWND window, bool clearClickThrough) {
  const bool changed = SetLayeredStyle(window, false, clearClickThrough ? false : m_clickThrough);
  // The window and its children paint themselves normally again.
  if (changed) m_platform.RedrawWindow(window, nullptr, 0, kRedrawAll);
}

void PerPixelLayeredWindowBase::UpdateLayer(win::HWND window, win::HBITMAP bitmap, const win::BITMAP& info,
                                            win::BLENDFUNCTION blend, win::DWORD flags) {
  if (!m_updateLayeredWindow) return;
  const win::HDC windowDc = m_platform.GetDC(window);
  const win::HDC memoryDc = m_platform.CreateCompatibleDC(windowDc);
  win::RECT rect;
  // If the position cannot be read, the window is placed at 0, 0 instead of at uninitialised
  // coordinates.
  if (!m_platform.GetWindowRect(window, &rect)) rect = win::RECT{};
  // The window stays where it is and takes the bitmap's size.
  const win::POINT destination{rect.left, rect.top};
  const win::SIZE size{info.bmWidth, info.bmHeight};
  const win::POINT source{0, 0};
  // The previous object is remembered because it must be selected back before the memory context
  // is deleted. The bitmap belongs to the caller and must not stay selected there.
  const win::HGDIOBJ replaced = m_platform.SelectObject(memoryDc, bitmap);
  // The colour key is passed every time, but the flags decide whether it or the blend is used.
  m_updateLayeredWindow(window, windowDc, &destination, &size, memoryDc, &source, m_colorKey, &blend, flags);
  m_platform.SelectObject(memoryDc, replaced);
  // A context from GetDC is released, while one from CreateCompatibleDC is deleted; the two calls
  // are not interchangeable.
  m_platform.ReleaseDC(window, windowDc);
  m_platform.DeleteDC(memoryDc);
}

win::HBITMAP TPerPixelLayeredWindowMaker::GetBitmapHandle(vcl::TObject* bitmap) {
  // The cast gives null for a null pointer or an object of another class. Both then yield handle
  // 0, which ApplyBitmap treats as an empty bitmap.
  auto* vclBitmap = dynamic_cast<vcl::TBitmap*>(bitmap);
  return vclBitmap ? vclBitmap->Handle() : 0;
}

}  // namespace gs
