#pragma once
// End-to-end tests on a real X server: every test starts its own Xvfb on a
// display the server picks itself (-displayfd), runs real X clients (xdotool,
// xprop, xwininfo) with time limits, and stops the server at the end.
#include "platform/winsys/User.h"

#include "../support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class Xvfb {
 public:
  // nullptr-like empty optional when Xvfb is missing or does not come up.
  // `framebufferDir`: where the server keeps its screen as an XWD file (what
  // a user sees, translucent windows included), or empty.
  static std::optional<Xvfb> Start(int width = 1920, int height = 1080, const std::string& framebufferDir = "");
  void Stop() { m_server.Stop(); }
  const std::string& name() const { return m_server.display(); }

 private:
  testsupport::XvfbServer m_server;
};

struct RunResult {
  int status = -1;  // exit status; -1 when killed or timed out
  std::string out;
  std::string err;
};
// Runs a program to its end, killing it after `timeoutMs`.
RunResult RunProgram(const std::vector<std::string>& argv, int timeoutMs = 10000);

// A program running beside the test, its standard output and error kept in
// files the test can read at any time.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  // Exit status once it ended within `timeoutMs`; nullopt when still running.
  std::optional<int> Wait(int timeoutMs);
  // Waits until standard output contains `text`.
  bool WaitForOutput(const std::string& text, int timeoutMs);
  std::string Output() const;
  std::string Errors() const;
  pid_t pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  std::string m_outPath, m_errPath;
  std::optional<int> m_status;
};

// Polls `pred` every 20 ms until it holds or `timeoutMs` passes.
bool Eventually(const std::function<bool()>& pred, int timeoutMs = 5000);

std::string ArtifactPath(const std::string& name);

// Geometry and state of an X window as xwininfo reports them.
struct XWinInfo {
  int x = 0, y = 0, width = 0, height = 0, depth = 0;
  bool viewable = false;
  bool ok = false;
};
XWinInfo QueryWindow(unsigned long xid);

// A message as a window procedure saw it.
struct Rec {
  win::HWND hwnd;
  win::UINT msg;
  win::WPARAM wp;
  win::LPARAM lp;
};

// Tests that open windows in this process on the X11 backend.
class X11Test : public ::testing::Test {
 protected:
  // A test that reads the server's framebuffer names a folder for it.
  virtual std::string FramebufferDir() const { return ""; }
  void SetUp() override;
  void TearDown() override;
  // Opens the window system on `display` (SetUp does on its own Xvfb).
  void Connect(const std::string& display);

  // Dispatches messages (the test's own loop) until `pred` holds.
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
  void PumpFor(int ms);
  // Dispatches what is queued, makes a round trip on this process's own X
  // connection and dispatches again: the server has handled every request our
  // windows made so far, and the events it sent in answer have been handled.
  void Sync();
  // Shows `hwnd` and waits until the server shows it.
  bool ShowAndWait(win::HWND hwnd, int cmd = win::SW_SHOW);
  // Moves the pointer to `screen`, a point of `hwnd`, and waits until `hwnd`
  // hears of it (WM_MOUSEMOVE or WM_NCMOUSEMOVE there). The server sends
  // pointer events in order, so whatever came of an earlier pointer move has
  // been dispatched by then.
  bool PointerFence(win::HWND hwnd, win::POINT screen);
  // A top-level window of the recording class, painted in `color`.
  win::HWND MakeWindow(const char16_t* cls, const char16_t* caption, win::RECT r, win::COLORREF color,
                       win::DWORD exStyle = 0, win::HWND owner = 0, win::DWORD style = win::WS_POPUP);
  unsigned long Xid(win::HWND hwnd) const;
  std::string Prop(win::HWND hwnd, const std::string& property) const;
  bool Saw(win::HWND hwnd, win::UINT msg) const;
  std::vector<Rec> Seen(win::HWND hwnd, win::UINT msg) const;
  // Runs xdotool with the arguments given.
  void Xdo(const std::vector<std::string>& args);
  // The screen as the server shows it (opaque 32-bit bitmap) and one pixel of it.
  win::HBITMAP Capture() const;
  static win::COLORREF PixelAt(win::HBITMAP shot, int x, int y);
  // One pixel of the screen, read alone (much cheaper than a capture).
  std::optional<win::COLORREF> ScreenPixel(int x, int y) const;
  void SaveShot(const std::string& name) const;

  static std::vector<Rec> s_log;
  static std::map<win::HWND, win::COLORREF> s_colors;
  static std::map<win::HWND, std::function<std::optional<win::LRESULT>(win::UINT, win::WPARAM, win::LPARAM)>>
      s_handlers;
  std::optional<Xvfb> m_xvfb;

 private:
  static win::LRESULT Proc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
};

}  // namespace e2e
