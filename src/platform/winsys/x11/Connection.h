#pragma once
// The connection to the X display: error handling, atoms and the extensions
// the backend uses (Shape, MIT-SHM, RandR), and the visual for per-pixel alpha.
//
// X errors on windows that vanished (BadWindow, BadDrawable) are a normal race
// between clients and are ignored; other errors are reported on standard error.
// A lost connection ends the program with a message, since nothing can be shown
// any more.
#include "platform/winsys/x11/XResources.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

namespace win::x11 {

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, wmState, wmChangeState, wmClientMachine;
  Atom utf8String, netWmName, netWmPid, netWmState, netWmStateSkipTaskbar, netWmStateSkipPager, netWmStateAbove;
  Atom netWmWindowType, netWmWindowTypeNormal, netWmWindowTypeUtility, netWmWindowTypeDialog;
  Atom netWmWindowOpacity, netSupported, netWmMoveResize, netWorkArea, netCurrentDesktop;
  Atom motifWmHints, vorlaneMessage;
  Atom netActiveWindow, netRestackWindow, netWmStateHidden, netWmUserTime, netSupportingWmCheck;
  Atom vorlaneTime;  // changed on our own windows to learn the server's time
  Atom cmSelection;  // _NET_WM_CM_Sn of our screen: owned by a running compositing manager
};

class Connection {
 public:
  // nullptr when no display can be opened (`name` nullptr: $DISPLAY).
  static std::unique_ptr<Connection> Open(const char* name = nullptr);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return m_display.get(); }
  int screen() const { return m_screen; }
  ::Window root() const { return m_root; }
  const Atoms& atoms() const { return m_atoms; }

  bool hasShape() const { return m_shape; }
  bool hasInputShape() const { return m_inputShape; }
  bool hasShm() const { return m_shm; }
  bool hasRandr() const { return m_randr; }
  int randrEventBase() const { return m_randrEvent; }
  // The depth-32 TrueColor visual with an alpha channel, or nullptr.
  Visual* argbVisual() const { return m_argbVisual; }

  // Whether the running window manager announces `atom` in _NET_SUPPORTED.
  // Asked every time: a window manager may start or stop at any moment.
  bool WindowManagerSupports(Atom atom) const;

  // Properties of any window; empty when missing or the window is gone.
  std::string ReadString(::Window w, Atom property, Atom type) const;
  std::vector<long> ReadCardinals(::Window w, Atom property, Atom type = XA_CARDINAL) const;
  // A window's title for every reader: _NET_WM_NAME in UTF-8, and WM_NAME
  // (Latin-1 text as STRING, anything else as compound text).
  void WriteTitle(::Window w, const std::string& utf8) const;

  // The server's time now: what the window manager writes after it answers a
  // request, and the stamp of a request on the user's behalf that no input
  // event stamped (a restore asked for by another program). `w` is one of our
  // windows that selects property changes.
  Time ServerTime(::Window w) const;

 private:
  explicit Connection(DisplayPtr display);
  void QueryExtensions();
  void FindArgbVisual();

  DisplayPtr m_display;
  int m_screen;
  ::Window m_root;
  Atoms m_atoms{};
  bool m_shape = false, m_inputShape = false, m_shm = false, m_randr = false;
  int m_randrEvent = 0;
  Visual* m_argbVisual = nullptr;
};

// Catches the X errors of the requests made while it lives, instead of
// reporting them: for requests on windows of other clients, which may be gone,
// and for probing whether the server accepts something (a shared memory
// segment). `Failed` waits for the server's answer.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  bool Failed();

 private:
  Display* m_display;
  ErrorTrap* m_outer;
};

}  // namespace win::x11
