#pragma once
// The window system's own state, shared by its implementation files only.
//
// Windows live in a table keyed by their 32-bit handle. Handles are never
// reused, so a stale handle simply finds nothing. Top-level windows are kept in
// one z-ordered list (top first); each window keeps its children the same way.
// A destroyed window's record is parked until the thread next looks for a
// message with no window procedure on the stack, so code that still holds its
// address after a callback never touches freed memory.
#include "platform/gdi/Objects.h"
#include "platform/winsys/Backend.h"
#include "platform/winsys/RawCallbacks.h"
#include "platform/winsys/User.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace win::detail {

// The signature a callback address was written for (see RawCallbacks.h).
enum class CallbackKind : std::uint8_t { WindowProc, RawWindowProc, TimerProc, RawTimerProc };
// Notes the kind of an address given to the window system; a later note for
// the same address replaces the earlier one.
void NoteCallback(std::uintptr_t address, CallbackKind kind);
std::optional<CallbackKind> KnownCallback(std::uintptr_t address);

// A window procedure of either kind; calls it with its own signature.
struct Procedure {
  WNDPROC typed = nullptr;
  RawWndProc raw = nullptr;

  // The procedure an address stands for: the kind noted for it, else `kind`
  // (which is then noted).
  static Procedure FromAddress(std::intptr_t address, CallbackKind kind);
  static Procedure Of(WNDPROC proc) {
    return FromAddress(reinterpret_cast<std::intptr_t>(proc), CallbackKind::WindowProc);
  }
  explicit operator bool() const { return typed || raw; }
  std::intptr_t Address() const {
    return typed ? reinterpret_cast<std::intptr_t>(typed) : reinterpret_cast<std::intptr_t>(raw);
  }
  LRESULT operator()(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) const {
    if (typed) return typed(hwnd, msg, wp, lp);
    return raw ? raw(hwnd.Id(), msg, wp, lp) : 0;
  }
};

// A timer callback of either kind.
struct TimerCallback {
  TIMERPROC typed = nullptr;
  RawTimerProc raw = nullptr;

  std::intptr_t Address() const {
    return typed ? reinterpret_cast<std::intptr_t>(typed) : reinterpret_cast<std::intptr_t>(raw);
  }
};

struct Window {
  HWND handle = 0;
  std::u16string className;
  std::u16string text;
  Procedure proc;
  HBRUSH background = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::intptr_t userData = 0;
  LONG id = 0;
  HWND parent = 0;             // child windows
  HWND owner = 0;              // top-level windows
  RECT rect{};                 // children: in the parent's client coordinates; top-level: screen
  std::vector<HWND> children;  // top first
  std::thread::id thread;

  HRGN region = 0;  // window region, window coordinates
  HRGN update = 0;  // update region, client coordinates; 0 when valid
  bool erase = false;
  bool internalPaint = false;

  // Top-level windows: the surface children are composed into, and what has
  // been drawn on it since it was last presented (surface coordinates).
  HBITMAP surface = 0;
  HRGN damage = 0;

  // Layered windows.
  HBITMAP layer = 0;  // content from UpdateLayeredWindow
  DWORD layerFlags = 0;
  BYTE layerAlpha = 255;
  COLORREF layerKey = 0;
  bool layerPerPixel = false;  // ULW_ALPHA with AC_SRC_ALPHA
  bool attributes = false;     // SetLayeredWindowAttributes was used
  DWORD attrFlags = 0;
  BYTE attrAlpha = 255;
  COLORREF attrKey = 0;

  std::vector<UINT> foreignAccepted;  // messages other processes may post to it

  bool hiddenByOwner = false;  // hidden because its owner was minimized
  bool destroying = false;
  bool created = false;  // WM_CREATE accepted
};

struct Timer {
  HWND hwnd = 0;
  std::uintptr_t id = 0;
  UINT interval = 0;
  DWORD due = 0;
  TimerCallback proc;
};

struct HoverTracking {
  HWND hwnd = 0;
  bool hover = false;
  bool leave = false;
  DWORD hoverTime = 400;
  DWORD due = 0;
  POINT anchor{};
};

struct MoveLoop {
  HWND hwnd = 0;
  bool native = false;
  POINT anchor{};
  POINT origin{};
};

struct DeferredPos {
  std::vector<WINDOWPOS> moves;
};

struct ThreadQueue {
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
  int lastQuitCode = 0;
};

struct State {
  std::unordered_map<HWND, std::unique_ptr<Window>> windows;
  std::vector<std::unique_ptr<Window>> parked;
  std::vector<HWND> topLevels;  // top first
  std::map<std::u16string, std::pair<Procedure, HBRUSH>> classes;
  HANDLE32 nextHandle = 0x00010010;  // ids of new windows

  HWND focus = 0;
  HWND active = 0;
  HWND capture = 0;

  POINT pointer{};
  BYTE keys[256] = {};  // bit 0x80: down, bit 0x01: toggled
  HoverTracking tracking;
  DWORD hoverTime = 400;
  MoveLoop move;

  std::vector<Timer> timers;
  std::uintptr_t nextTimerId = 0x7F00;

  std::map<HDWP, DeferredPos> batches;
  HANDLE32 nextBatch = 0x00020010;

  int callDepth = 0;      // window procedures on the stack
  std::set<HDC> liveDcs;  // DCs from GetDC/BeginPaint not yet released
  std::vector<HBITMAP> retiredSurfaces;
};

State& S();
Window* Find(HWND hwnd);
inline bool IsChildStyle(DWORD style) { return (style & (WS_CHILD | WS_POPUP)) == WS_CHILD; }
inline bool IsTopLevel(const Window& w) { return !IsChildStyle(w.style); }
Window* Root(Window* w);  // the top-level window a window belongs to
// Offset of the window's origin in its top-level window's surface.
POINT SurfaceOffset(const Window& w);
RECT ScreenRect(const Window& w);
RECT ClientRect(const Window& w);  // (0, 0, width, height)
// Shown on the screen: WS_VISIBLE on it and its ancestors, none minimized.
bool Shown(const Window& w);

// A message call through the window's current procedure; 0 for a gone window.
LRESULT Call(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void ParkWindow(HWND hwnd);
void FreeParkedIfIdle();

// Queues.
ThreadQueue& QueueOf(std::thread::id thread);
std::mutex& QueueMutex();
// Any thread. False when the window is not one of this process.
bool Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool first = false);
void RegisterWindowThread(HWND hwnd, std::thread::id thread);
void UnregisterWindowThread(HWND hwnd);
void RemoveMessagesFor(HWND hwnd);

// Z-order and activation (Geometry.cpp).
void BringToTop(HWND hwnd);
void RemoveFromZOrder(HWND hwnd);
void ActivateNextAfter(HWND leaving);

// Painting (Painting.cpp).
void InvalidateWindow(Window& w, HRGN area, UINT flags);  // area: client coordinates, 0 = all
void InvalidateParentArea(Window& child, const RECT& rectInParent);
void EnsureSurface(Window& top);
void AddDamage(Window& top, HRGN surfaceArea);  // 0: the whole surface
void PresentDamage();
HWND NextWindowToPaint(HWND filter);
void ReleaseWindowPixels(Window& w);
// The part of the top-level surface a window may draw on (surface coordinates).
HRGN VisibleRegion(const Window& w);

// Input (Input.cpp).
void ForgetWindowInput(HWND hwnd);
bool HoverDue(DWORD now);
void DeliverHover();
std::optional<DWORD> NextHoverDue();
void RunMoveLoop(HWND hwnd);

// Timers (Timers.cpp).
std::optional<DWORD> NextTimerDue();
bool TakeDueTimer(HWND filter, DWORD now, MSG* out, bool remove);
void KillTimersOf(HWND hwnd);

// Resets everything (tests); destroys all windows.
void ResetState();

// A region that deletes itself.
using Rgn = OwnedRgn;
HRGN CopyRgn(HRGN src);
bool RgnEmpty(HRGN rgn);

}  // namespace win::detail
