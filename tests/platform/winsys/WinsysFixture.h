/*
 * Gives each test an empty headless window system and the window class "Rec", whose procedure logs
 * a message and then offers it to the test's handlers before DefWindowProcW. Log and handlers are
 * static and shared by all windows, so SetUp clears them. Tests create windows with Top or Child,
 * then read the log through Seen or Of.
 */
#pragma once
// A fresh headless window system per test, and a window class that records
// every message it receives and lets a test answer chosen messages itself.
#include "platform/winsys/Headless.h"
#include "platform/winsys/User.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace winsys_test {

using namespace win;

struct Rec {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct Recorder {
  static inline std::vector<Rec> log;
  static inline std::map<HWND, Handler> handlers;
  static inline Handler any;  // for every window, before its own handler

  static LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    // Logged before any handler runs, so messages a handler sends in turn come later in the log.
    log.push_back({h, m, wp, lp});
    if (any) {
      // An optional holding 0 is still an answer and ends here; only nullopt passes the message
      // on.
      if (auto r = any(h, m, wp, lp)) return *r;
    }
    auto it = handlers.find(h);
    if (it != handlers.end()) {
      if (auto r = it->second(h, m, wp, lp)) return *r;
    }
    return DefWindowProcW(h, m, wp, lp);
  }
};

class WinsysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    headless::SetPump(nullptr);
    Recorder::log.clear();
    Recorder::handlers.clear();
    Recorder::any = nullptr;
    SetMessageBoxHook(nullptr);
    WNDCLASSW cls;
    cls.lpfnWndProc = &Recorder::Proc;
    cls.className = u"Rec";
    RegisterClassW(cls);
  }
  void TearDown() override {
    headless::Reset();
    Recorder::handlers.clear();
    Recorder::any = nullptr;
  }

  static HWND Top(RECT r, DWORD style = WS_POPUP | WS_VISIBLE, DWORD ex = 0, HWND owner = 0,
                  const char16_t* caption = u"") {
    // The rectangle holds edges, the call wants a size: {10, 20, 110, 70} becomes 100 by 50 at
    // (10, 20).
    return CreateWindowExW(ex, u"Rec", caption, style, r.left, r.top, r.Width(), r.Height(), owner);
  }
  static HWND Child(HWND parent, RECT r, DWORD style = WS_CHILD | WS_VISIBLE) {
    return CreateWindowExW(0, u"Rec", u"", style, r.left, r.top, r.Width(), r.Height(), parent);
  }
  // Messages of the given kinds, in order, as (window, message) pairs.
  static std::vector<std::pair<HWND, UINT>> Seen(std::initializer_list<UINT> kinds) {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Rec& r : Recorder::log) {
      for (UINT k : kinds) {
        // The result follows log order, not the order of kinds; a kind listed twice yields its
        // messages twice.
        if (r.msg == k) out.emplace_back(r.hwnd, r.msg);
      }
    }
    return out;
  }
  static std::vector<Rec> Of(UINT kind) {
    std::vector<Rec> out;
    for (const Rec& r : Recorder::log) {
      if (r.msg == kind) out.push_back(r);
    }
    return out;
  }
  static void Clear() { Recorder::log.clear(); }
};

}  // namespace winsys_test
