#pragma once
// The window system on an X display.
//
// Start reading at PollEvents: X events are read one by one and dispatched
// through a table indexed by event type; each handler turns its event into the
// window system's input calls (pointer, buttons, keys, screen changes) or into
// a posted message (a message from another process). The window system in turn
// tells the backend what changed (WindowChanged, Restacked, Present), and the
// backend's TopLevel objects mirror that on the display. Waiting is one poll()
// on the X connection and a wake-up descriptor, with the window system's next
// timer or hover as its deadline.
#include "platform/winsys/Backend.h"
#include "platform/winsys/x11/Connection.h"
#include "platform/winsys/x11/TopLevel.h"

#include <X11/Xlib.h>

#include <map>
#include <memory>

namespace win::x11 {

class X11Backend final : public Backend {
 public:
  // nullptr when no display opens.
  static std::unique_ptr<X11Backend> Open(const char* displayName = nullptr);
  ~X11Backend() override;

  const char* Name() const override { return "x11"; }
  SIZE ScreenSize() const override { return m_screen; }
  RECT WorkArea() const override { return m_workArea; }
  DWORD Now() const override;
  void Wait(std::optional<DWORD> timeoutMs) override;
  void Wake() override;
  void PollEvents() override;

  void WindowCreated(HWND hwnd) override;
  void WindowDestroyed(HWND hwnd) override;
  void WindowChanged(HWND hwnd) override;
  void Restacked(const std::vector<HWND>& topFirst) override;
  void Present(HWND hwnd, HRGN damage) override;
  HBITMAP CreateSurface(int width, int height) override;

  void GrabPointer(HWND hwnd) override;
  bool BeginNativeMove(HWND hwnd, POINT pointer) override;

  Connection& connection() { return *m_conn; }
  // The X window showing a top-level window (None when it has none).
  ::Window XWindowOf(HWND hwnd) const;
  // Whether `xid` shows one of this program's windows.
  bool IsOwnWindow(::Window xid) const { return HwndOf(xid) != 0; }

 private:
  explicit X11Backend(std::unique_ptr<Connection> conn);

  TopLevel* Find(HWND hwnd) const;
  HWND HwndOf(::Window xid) const;
  WantedState Wanted(HWND hwnd) const;
  void SyncWindow(HWND hwnd);
  void SyncIfStyleChanged(HWND hwnd);
  void ReadScreen();
  // What the window manager supports, read again when _NET_SUPPORTED changes.
  void ReadWindowManager();
  void SeedPointer();
  // Reads the screen size and work area and tells the windows when they changed.
  void ScreenMayHaveChanged();
  void CheckNativeMove();
  bool ReadyForInput() const;
  void Grab(::Window xid);

  // Event handling (Events.cpp).
  void Dispatch(XEvent& e);
  void OnMotion(XEvent& e);
  void OnButton(XEvent& e);
  void OnCrossing(XEvent& e);
  void OnKey(XEvent& e);
  void OnExpose(XEvent& e);
  void OnConfigure(XEvent& e);
  void OnMap(XEvent& e);
  void OnUnmap(XEvent& e);
  void OnClientMessage(XEvent& e);
  void OnProperty(XEvent& e);
  void OnMapping(XEvent& e);
  void OnReparent(XEvent& e);
  void OnFocusIn(XEvent& e);
  // The window manager showed our window minimized, or shown again (by a
  // map, an unmap or its WM_STATE and _NET_WM_STATE properties).
  void FollowWindowManagerState(HWND hwnd);
  bool ShownIconicByWindowManager(::Window xid) const;
  bool OwnerShownIconic(HWND owned) const;
  // First maps held back while start-up code placed the windows.
  void MapPendingWindows();
  // Stacks our windows again, top first, through the window manager when one
  // runs: after it took a new window over, or raised one of ours alone.
  void RestackGroup();
  void RestackThroughWindowManager(const std::vector<::Window>& topFirst, bool raiseTop);
  // Whether our shown windows are stacked together in our order, as the
  // window manager has them now (their frames among the root's children).
  bool GroupInPlace() const;
  // The child of the root that holds `xid`: a window manager's frame, or the
  // window itself.
  ::Window FrameOf(::Window xid) const;
  // Puts a window's pixels; without a compositing manager a per-pixel alpha
  // window is shown blended over our windows beneath it, and such windows
  // above `hwnd` are put again over its new pixels.
  void PresentView(HWND hwnd, const TopLevelView& view, std::vector<RECT> rects);
  void PresentTranslucentAbove(HWND hwnd, const RECT& screenArea);
  // Notices a compositing manager that started or stopped.
  void CheckCompositor();
  bool TranslucentWindowShown() const;
  // A window manager that did not iconify a window in time: it is hidden.
  void CheckIconifyAnswered();
  bool IconifyAwaited() const;
  // Events a modal box does not let through to other windows.
  static bool IsInput(const XEvent& e);
  // How long a window manager may take to restore a window we asked it to.
  static constexpr DWORD kRestoreAnswerMs = 3000;

  std::unique_ptr<Connection> m_conn;
  std::map<HWND, std::unique_ptr<TopLevel>> m_windows;
  std::map<::Window, HWND> m_byXid;
  int m_wakeFd = -1;
  SIZE m_screen{};
  RECT m_workArea{};
  bool m_pointerSeeded = false;
  DWORD m_lastInput = 0;
  bool m_wmStates = false;       // a window manager runs that can iconify
  bool m_wmMoves = false;        // ... and can move a window for us
  bool m_wmActivates = false;    // ... takes _NET_ACTIVE_WINDOW
  bool m_wmRestacks = false;     // ... takes _NET_RESTACK_WINDOW
  bool m_mapping = false;        // MapPendingWindows runs
  unsigned long m_userTime = 0;  // server time of the last press of a button or key
  bool m_compositing = false;    // a compositing manager owns _NET_WM_CM_Sn
  DWORD m_compositorCheckedAt = 0;

  HWND m_grab = 0;             // the capture holder's pointer grab
  bool m_moveGrab = false;     // our own move loop grabbed the pointer
  HWND m_nativeMove = 0;       // the window manager is moving this window
  ::Window m_stackTop = None;  // our topmost X window when last restacked

  friend class ModalBox;
};

// What goes with the display beside the screen; each keeps `backend`, which
// outlives it.
std::unique_ptr<ForeignWindows> MakeForeignWindows(X11Backend& backend);
std::unique_ptr<MessageBoxes> MakeMessageBoxes(X11Backend& backend);

}  // namespace win::x11
