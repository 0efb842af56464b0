#pragma once
// Per-pixel layered windows: a top-level window whose whole appearance is one
// bitmap handed to the window system with UpdateLayeredWindow.
//
// A few mode switches decide what an apply does:
//
//   constant opacity on             -> layered, ULW_ALPHA, SourceConstantAlpha = constant alpha
//   else 32-bit bitmap, per-pixel on -> layered, ULW_ALPHA, SourceConstantAlpha = 255
//   else colour key on              -> layered, ULW_COLORKEY with the key
//   else                            -> not layered; WS_EX_TRANSPARENT follows click-through
//
// Only WS_EX_LAYERED and WS_EX_TRANSPARENT are ever changed, and the extended
// style is written only when it differs from the wanted one. The object keeps
// no window: every call names it. It does not premultiply: per-pixel bitmaps
// must already be premultiplied (PremultiplyBitmap).
#include "platform/gdi/Gdi.h"
#include "platform/winsys/User.h"

namespace vcl {
class TObject;
class TBitmap;
class TWinControl;
}  // namespace vcl

namespace gs {

// The window-system operations the maker uses. The default forwards each to
// the window system; tests derive from it to watch the calls.
class LayeredWindowPlatform {
 public:
  virtual ~LayeredWindowPlatform() = default;
  virtual win::LONG GetWindowLong(win::HWND hwnd, int index);
  virtual win::LONG SetWindowLong(win::HWND hwnd, int index, win::LONG value);
  virtual win::BOOL RedrawWindow(win::HWND hwnd, const win::RECT* rect, win::HRGN rgn, win::UINT flags);
  virtual win::BOOL GetWindowRect(win::HWND hwnd, win::RECT* out);
  virtual win::HDC GetDC(win::HWND hwnd);
  virtual int ReleaseDC(win::HWND hwnd, win::HDC dc);
  virtual win::HDC CreateCompatibleDC(win::HDC dc);
  virtual win::BOOL DeleteDC(win::HDC dc);
  virtual win::HGDIOBJ SelectObject(win::HDC dc, win::HGDIOBJ obj);
  virtual int GetObject(win::HGDIOBJ obj, int size, void* out);
  // Looks an entry point of the window system up by name.
  virtual void* GetUserProcAddress(const char* name);

  // The process-wide instance that forwards to the window system.
  static LayeredWindowPlatform& Default();
};

class PerPixelLayeredWindowBase {
 public:
  // Looks UpdateLayeredWindow up by name; when the window system has none,
  // styles are still set but no content is shown.
  explicit PerPixelLayeredWindowBase(LayeredWindowPlatform& platform = LayeredWindowPlatform::Default());
  // Leaves the window's styles as they are.
  virtual ~PerPixelLayeredWindowBase() = default;
  PerPixelLayeredWindowBase(const PerPixelLayeredWindowBase&) = delete;
  PerPixelLayeredWindowBase& operator=(const PerPixelLayeredWindowBase&) = delete;

  // The platform bitmap behind a bitmap object.
  virtual win::HBITMAP GetBitmapHandle(vcl::TObject* bitmap) = 0;

  // Makes the window layered according to the modes and shows the bitmap on
  // it, at the window's current screen position and the bitmap's size.
  void ApplyBitmap(win::HWND window, vcl::TObject* bitmap);
  // The control's window is created if it does not exist yet.
  void ApplyBitmap(vcl::TWinControl* window, vcl::TObject* bitmap);
  // Returns the window to normal painting: clears WS_EX_LAYERED and WS_EX_TRANSPARENT.
  void RemoveLayering(win::HWND window);
  void RemoveLayering(vcl::TWinControl* window);

  // Plain stores and reads; re-applying after a change is the caller's business.
  void SetColorKey(win::COLORREF key) { m_colorKey = key; }
  win::COLORREF GetColorKey() const { return m_colorKey; }
  void SetColorKeyEnabled(bool on) { m_colorKeyEnabled = on; }
  bool IsColorKeyEnabled() const { return m_colorKeyEnabled; }
  void SetClickThrough(bool on) { m_clickThrough = on; }
  bool IsClickThrough() const { return m_clickThrough; }
  void SetConstantAlphaEnabled(bool on) { m_constantAlphaEnabled = on; }
  bool IsConstantAlphaEnabled() const { return m_constantAlphaEnabled; }
  void SetConstantAlpha(win::BYTE alpha) { m_constantAlpha = alpha; }
  win::BYTE GetConstantAlpha() const { return m_constantAlpha; }
  void SetPerPixelAlphaEnabled(bool on) { m_perPixelAlphaEnabled = on; }
  bool IsPerPixelAlphaEnabled() const { return m_perPixelAlphaEnabled; }

 private:
  // Sets or clears the two styles; true when the extended style was written.
  bool SetLayeredStyle(win::HWND window, bool layered, bool transparent);
  void Unlayer(win::HWND window, bool clearClickThrough);
  void UpdateLayer(win::HWND window, win::HBITMAP bitmap, const win::BITMAP& info, win::BLENDFUNCTION blend,
                   win::DWORD flags);
  static bool PerPixelReady(const win::BITMAP& info, bool perPixelEnabled);

  win::COLORREF m_colorKey = 0xFFFFFFFF;
  bool m_colorKeyEnabled = false;
  bool m_clickThrough = false;
  bool m_constantAlphaEnabled = false;
  win::BYTE m_constantAlpha = 255;
  bool m_perPixelAlphaEnabled = false;
  win::UpdateLayeredWindowProc m_updateLayeredWindow = nullptr;
  LayeredWindowPlatform& m_platform;
};

// The window maker for the framework's bitmaps (vcl::TBitmap).
class TPerPixelLayeredWindowMaker : public PerPixelLayeredWindowBase {
 public:
  using PerPixelLayeredWindowBase::PerPixelLayeredWindowBase;
  // The bitmap's Handle; 0 for anything that is not a vcl::TBitmap.
  win::HBITMAP GetBitmapHandle(vcl::TObject* bitmap) override;
};

}  // namespace gs
