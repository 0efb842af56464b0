#pragma once
// The interface between the window system and a screen.
//
// The window system keeps every window, message, timer and pixel itself; a
// backend supplies what only a screen can: its size and work area, the clock,
// waiting for events, native top-level windows that show the composed surfaces,
// pointer grabs and the interactive move. The backend reports input back
// through the functions in `win::input` below, so injected and real input take
// the same road. A platform is a screen backend with what goes with that
// screen: the windows of other processes (ForeignWindows.h) and message boxes
// (MessageBoxes.h).
//
// The platform is chosen on first use: VORLANE_PLATFORM=headless asks for the
// headless one; otherwise a program that registered a display backend
// (`RegisterX11Backend`) runs on its display, and ends with "cannot open
// display ..." when none opens. Programs that registered none (unit tests) run
// headless.
#include "platform/base/Types.h"
#include "platform/winsys/ForeignWindows.h"
#include "platform/winsys/MessageBoxes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace win {

// What a backend needs to show one top-level window.
struct TopLevelView {
  enum class Mode {
    Opaque,         // the surface as it is
    PerPixelAlpha,  // premultiplied pixels, scaled by constantAlpha
    ColorKey,       // pixels whose colour equals `key` are not shown
    ConstantAlpha,  // opaque pixels blended with constantAlpha (SetLayeredWindowAttributes)
    ColorKeyAlpha,  // ColorKey and ConstantAlpha together
    Nothing,        // a layered window that was never given content
  };
  HWND hwnd = 0;
  RECT rect{};         // screen rectangle
  HRGN region = 0;     // window region (window coordinates) or 0; owned by the window system
  HBITMAP pixels = 0;  // 32-bit; window-sized surface, or the layered content (may differ in size)
  Mode mode = Mode::Opaque;
  BYTE constantAlpha = 255;
  COLORREF key = 0;
  bool shown = false;  // visible, not minimized
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  virtual SIZE ScreenSize() const = 0;
  virtual RECT WorkArea() const = 0;

  // Milliseconds on this backend's clock.
  virtual DWORD Now() const = 0;
  // Returns after a native event arrived, Wake was called or `timeoutMs` passed
  // (no value: no deadline). Called only when the thread has nothing to do.
  virtual void Wait(std::optional<DWORD> timeoutMs) = 0;
  // Any thread: ends a Wait (a message was posted from elsewhere).
  virtual void Wake() = 0;
  // Turns pending native events into `win::input` calls; never blocks.
  virtual void PollEvents() = 0;

  // Native top-level windows (child windows are composed into their top-level).
  virtual void WindowCreated(HWND hwnd) = 0;
  virtual void WindowDestroyed(HWND hwnd) = 0;
  // Position, size, visibility, region or layering changed.
  virtual void WindowChanged(HWND hwnd) = 0;
  // The z-order of top-level windows, top first.
  virtual void Restacked(const std::vector<HWND>& topFirst) = 0;
  // New pixels: `damage` (window coordinates, 0 for all) of the window's view.
  virtual void Present(HWND hwnd, HRGN damage) = 0;
  // A top-level window's 32-bit surface in memory that presents without a
  // copy (shared with the display server), or 0 for an ordinary bitmap.
  virtual HBITMAP CreateSurface(int /*width*/, int /*height*/) { return 0; }

  virtual void GrabPointer(HWND hwnd) = 0;  // 0 releases
  // Starts a move of `hwnd` by the platform (e.g. the window manager). Returns
  // false when the window system should follow the pointer itself.
  virtual bool BeginNativeMove(HWND hwnd, POINT pointer) = 0;
};

// A screen backend and what goes with its screen. Members are destroyed last
// to first: the foreign windows and boxes before the screen they use.
struct Platform {
  std::unique_ptr<Backend> screen;
  std::unique_ptr<ForeignWindows> foreignWindows;  // null: other processes are not seen
  std::unique_ptr<MessageBoxes> messageBoxes;      // null: standard error, answered OK
};

// The backend in use, chosen on first call.
Backend& CurrentBackend();
// Replaces the platform; the window system must hold no windows (tests reset
// it first). Returns the previous one.
Platform InstallPlatform(Platform platform);
// Replaces the platform by a screen alone (no foreign windows, message boxes
// on standard error). Returns the previous screen.
std::unique_ptr<Backend> InstallBackend(std::unique_ptr<Backend> backend);

// A program that shows windows registers the backend of its display once, at
// its start. The factory returns nothing when no display opens.
using PlatformFactory = std::optional<Platform> (*)();
void RegisterDisplayBackend(PlatformFactory factory);

// What a backend shows of a top-level window, in the window system's terms.
TopLevelView DescribeTopLevel(HWND hwnd);
// Whether `hwnd` takes `msg` when another process posts it.
bool AcceptsForeignMessage(HWND hwnd, UINT msg);
// Top-level windows, top first.
std::vector<HWND> TopLevelZOrder();

// How a backend reports input and screen changes. Coordinates are screen pixels.
namespace input {
void PointerMoved(POINT screen);
// `button` is VK_LBUTTON, VK_RBUTTON or VK_MBUTTON.
void ButtonChanged(int button, bool down);
void KeyChanged(UINT vk, bool down);
// The screen size or the work area changed: top-level windows are told.
void ScreenChanged(SIZE oldScreen, RECT oldWorkArea);
// The platform moved a top-level window (for example in a native move).
void WindowMovedByPlatform(HWND hwnd, POINT topLeft);
}  // namespace input

}  // namespace win
