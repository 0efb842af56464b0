#pragma once
// The X window that shows one top-level window of the window system.
//
// It is undecorated (Motif hints) and carries what other clients read: WM_CLASS
// (the window class name), WM_NAME and _NET_WM_NAME (the caption), _NET_WM_PID,
// the taskbar and pager hints of tool windows, transient-for of owned windows.
// Its shape is the window region, further cut to the shown pixels of colour-keyed
// and per-pixel-alpha windows. Per-pixel-alpha windows live on a depth-32 ARGB
// visual when the server has one; since the visual of an X window is fixed, a
// window that changes its layering is recreated on the visual it needs.
#include "platform/gdi/Objects.h"
#include "platform/winsys/Backend.h"
#include "platform/winsys/x11/Connection.h"
#include "platform/winsys/x11/XResources.h"
#include "platform/winsys/x11/PixelMask.h"
#include "platform/winsys/x11/Presenter.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win::x11 {

// Everything about a window the X side mirrors.
struct WantedState {
  TopLevelView view;
  std::u16string className;
  std::u16string caption;
  DWORD exStyle = 0;
  bool minimized = false;
  ::Window transientFor = None;
  bool owned = false;          // has an owner window (it goes where its owner goes)
  bool modal = false;          // owned, and shown while its owner is disabled: a dialog
  bool windowManager = false;  // a window manager runs (it can iconify)
  bool wmActivates = false;    // ... and takes _NET_ACTIVE_WINDOW requests
  bool mayMap = true;          // false while start-up code may still move the window
  unsigned long userTime = 0;  // server time of the last user input, 0 before any
};

class TopLevel {
 public:
  enum class MapState { Withdrawn, Mapped, Iconic };

  TopLevel(Connection& connection, HWND hwnd);
  ~TopLevel();
  TopLevel(const TopLevel&) = delete;
  TopLevel& operator=(const TopLevel&) = delete;

  HWND hwnd() const { return m_hwnd; }
  ::Window xid() const { return m_window.get(); }
  MapState mapState() const { return m_mapState; }
  RECT placed() const { return m_placed; }
  // The extended style the window was last brought in line with.
  DWORD syncedExStyle() const { return m_syncedExStyle; }

  // Brings the X window in line with `want`. Returns true when the X window had
  // to be recreated (its id changed).
  bool Sync(const WantedState& want);
  // Puts the view's pixels of `rects` (window coordinates; all when empty), or
  // those of `shown` when given (the view's pixels as they are to be seen; the
  // shape still follows the view's own pixels).
  void Present(const TopLevelView& view, std::vector<RECT> rects, HBITMAP shown = 0);

  // A ConfigureNotify position that answers one of our own requests is not a
  // move by someone else; true when it was ours (and forgets it).
  bool TakeOwnConfigure(POINT topLeft);
  // The window manager or another client moved the window there.
  void NotePlatformPosition(POINT topLeft);
  // ... or gave it this size; the next Sync puts the wanted size back.
  void NotePlatformSize(int width, int height);
  void NoteMapState(MapState s) { m_mapState = s; }
  // Whether a window manager keeps the window in a frame of its own: then
  // only the window manager's own configure events say where it is.
  bool framed() const { return m_framed; }
  void NoteParent(bool root) { m_framed = !root; }
  // Once the window manager shows the window: the states it dropped are
  // asked for again.
  void RequestMissingNetWmState(const WantedState& want);
  // A first map held back until the window's start-up placement is done.
  bool mapPending() const { return m_mapPending; }
  // When we asked the window manager to iconify the window, in milliseconds
  // of the monotonic clock the backend's Now reads (0: not waiting).
  DWORD iconifyAskedAt() const { return m_iconifyAskedAt; }
  // The window manager did not iconify it (some keep every window shown when
  // no task list could bring it back): the window is unmapped instead, and
  // stays minimized for the window system.
  void HideInsteadOfIconic();
  bool hiddenInsteadOfIconic() const { return m_hiddenInsteadOfIconic; }
  void NoteIconifyDone() { m_iconifyAskedAt = 0; }
  // The server's time just before we asked: a WM_STATE written later is the
  // window manager's answer.
  Time iconifyAskedServerTime() const { return m_iconifyAskedServerTime; }
  // When we asked the window manager to restore the window from iconic (0:
  // not waiting). Until it has, its state of the window still says iconic.
  DWORD restoreAskedAt() const { return m_restoreAskedAt; }
  Time restoreAskedServerTime() const { return m_restoreAskedServerTime; }
  void NoteRestoreDone() { m_restoreAskedAt = 0; }

 private:
  void Create(bool argb);
  void Destroy();
  void SetFixedProperties();
  void SyncProperties(const WantedState& want);
  void SyncGeometry(const RECT& r);
  void SyncMapState(const WantedState& want);
  // `drawn`: rectangles whose pixels are new; `allNew`: every pixel is.
  void SyncShape(const TopLevelView& view, const std::vector<RECT>* drawn, bool allNew);
  void SetNetWmState(const WantedState& want);
  void RequestNetWmState(bool on, Atom first, Atom second);
  // The _NET_WM_STATE atoms the window's styles ask for.
  std::vector<Atom> WantedNetWmStates(const WantedState& want) const;
  void WriteNetWmState(const WantedState& want);
  void WriteMotifHints(const WantedState& want);
  // Where the window goes and that its size is fixed: min = max = size.
  void WriteNormalHints(const RECT& r);
  void Map(const WantedState& want);
  // `now`: the server's time, for a request no input of ours led to.
  void AskToActivate(const WantedState& want, Time now);
  void ApplyShape(HRGN shape);
  // The input shape: the bounding shape, or nothing for click-through windows.
  void ApplyInputShape();
  void SyncClickThrough(const WantedState& want);

  Connection& m_conn;
  HWND m_hwnd;
  UniqueWindow m_window;
  bool m_argb = false;
  UniqueColormap m_colormap;
  std::unique_ptr<Presenter> m_presenter;

  MapState m_mapState = MapState::Withdrawn;
  bool m_mapPending = false;
  DWORD m_iconifyAskedAt = 0;
  Time m_iconifyAskedServerTime = 0;
  DWORD m_restoreAskedAt = 0;
  Time m_restoreAskedServerTime = 0;
  bool m_hiddenInsteadOfIconic = false;
  bool m_framed = false;
  RECT m_placed{};
  std::deque<POINT> m_ownMoves;

  // Properties as last written (nullopt: never).
  std::optional<std::u16string> m_className, m_caption;
  std::optional<DWORD> m_exStyle;
  DWORD m_syncedExStyle = 0;
  std::optional<::Window> m_transientFor;
  std::optional<bool> m_motifOwned;
  std::optional<SIZE> m_hintedSize;
  std::optional<Atom> m_windowType;
  std::optional<unsigned long> m_opacity;

  // The shape as last applied (0: unshaped) and the pixel mask it came from.
  OwnedRgn m_shape;
  bool m_shaped = false;
  bool m_clickThrough = false;
  OwnedRgn m_mask;
  HBITMAP m_maskPixels = 0;
  MaskRule m_maskRule = MaskRule::NotKey;
  COLORREF m_maskKey = 0;
};

}  // namespace win::x11
