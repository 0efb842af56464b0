#pragma once
// A screen that exists only in memory: a configurable size and work area, a
// clock that moves only when told to, and a composer that renders the screen
// into a bitmap. Tests and tools drive it through platform/winsys/Headless.h.
#include "platform/winsys/Backend.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace win {

class HeadlessBackend final : public Backend {
 public:
  struct Config {
    SIZE screen{1920, 1080};
    RECT workArea{};  // empty: the whole screen
    COLORREF desktop = RGB(0x20, 0x40, 0x60);
    DWORD startTime = 0;
  };

  HeadlessBackend() : HeadlessBackend(Config{}) {}
  explicit HeadlessBackend(const Config& config);
  ~HeadlessBackend() override;

  const char* Name() const override { return "headless"; }
  SIZE ScreenSize() const override { return m_screen; }
  RECT WorkArea() const override { return m_workArea; }
  DWORD Now() const override { return m_now; }
  void Wait(std::optional<DWORD> timeoutMs) override;
  void Wake() override;
  void PollEvents() override {}

  void WindowCreated(HWND) override {}
  void WindowDestroyed(HWND hwnd) override;
  void WindowChanged(HWND) override {}
  void Restacked(const std::vector<HWND>&) override {}
  void Present(HWND hwnd, HRGN damage) override;
  void GrabPointer(HWND) override {}
  bool BeginNativeMove(HWND, POINT) override { return false; }

  // The virtual clock.
  void SetNow(DWORD now) { m_now = now; }
  // Screen size and work area; top-level windows are told of the change.
  void SetScreen(SIZE screen, RECT workArea);
  // Steps run one at a time whenever a loop would wait (a modal loop in a test
  // gets its input this way). With auto-advance, a wait with a deadline and no
  // step moves the clock to the deadline instead of blocking.
  void QueueStep(std::function<void()> step);
  bool InStep() const { return m_inStep; }
  void SetAutoAdvance(bool on) { m_autoAdvance = on; }

  // The screen as presented: the desktop colour, then every shown top-level
  // window from the bottom up, cut to its region, with its layering applied.
  // A new 32-bit bitmap the caller deletes.
  HBITMAP Compose() const;
  COLORREF DesktopColor() const { return m_desktop; }
  // The pixels last presented for a window (0 when none).
  HBITMAP Presented(HWND hwnd) const;

 private:
  SIZE m_screen;
  RECT m_workArea;
  COLORREF m_desktop;
  std::atomic<DWORD> m_now;  // read by threads that post
  bool m_autoAdvance = false;
  bool m_inStep = false;
  std::deque<std::function<void()>> m_steps;
  std::map<HWND, HBITMAP> m_front;
  std::mutex m_wakeMutex;
  std::condition_variable m_wakeCv;
  bool m_woken = false;
};

}  // namespace win
