// System queries and notifications: work area, screen metrics, hover time,
// message boxes, screen-change broadcasts, and the reset tests start from.
#include "platform/winsys/WindowSystem.h"

namespace win::detail {
namespace {

// Allocated once and never deleted, so the hook stays usable while other statics are destroyed at
// exit.
MessageBoxHook& BoxHook() {
  static auto* hook = new MessageBoxHook;
  return *hook;
}

// Walks a copy, since a window procedure may create, destroy or restack windows and so change the
// list during the loop.
void Broadcast(UINT msg, WPARAM wp, LPARAM lp) {
  std::vector<HWND> tops = S().topLevels;
  for (HWND h : tops) SendMessageW(h, msg, wp, lp);
}

}  // namespace

void ResetState() {
  std::vector<HWND> tops = S().topLevels;
  for (HWND h : tops) DestroyWindow(h);
  // Windows that escaped the z-order list (none should) are dropped as well.
  std::vector<HWND> rest;
  for (auto& [h, w] : S().windows) rest.push_back(h);
  for (HWND h : rest) DestroyWindow(h);
  // State holds plain bitmap handles, so these must be deleted before the assignment below forgets
  // them.
  for (HBITMAP b : S().retiredSurfaces) DeleteObject(b);
  // Class registrations are carried over the reset; timers, input state and the handle counters
  // start afresh.
  auto classes = std::move(S().classes);
  S() = State{};
  S().classes = std::move(classes);
  std::lock_guard lock(QueueMutex());
  // Clears the calling thread's queue only, under the lock that guards the queues.
  QueueOf(std::this_thread::get_id()) = ThreadQueue{};
}

}  // namespace win::detail

namespace win {
using namespace detail;

BOOL SystemParametersInfoW(UINT action, UINT param, void* out, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      if (!out) return FALSE;
      *static_cast<RECT*>(out) = CurrentBackend().WorkArea();
      return TRUE;
    case SPI_GETMOUSEHOVERTIME:
      if (!out) return FALSE;
      *static_cast<UINT*>(out) = S().hoverTime;
      return TRUE;
    // The new value comes from param, not through out as in the queries.
    case SPI_SETMOUSEHOVERTIME: S().hoverTime = param; return TRUE;
    default: return FALSE;
  }
}

int GetSystemMetrics(int index) {
  SIZE s = CurrentBackend().ScreenSize();
  switch (index) {
    case SM_CXSCREEN: return s.cx;
    case SM_CYSCREEN: return s.cy;
    default: return 0;
  }
}

// Returns the previous hook so a caller can put it back; an empty hook sends boxes to
// CurrentMessageBoxes() again.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  MessageBoxHook old = std::move(BoxHook());
  BoxHook() = std::move(hook);
  return old;
}

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  std::u16string_view t = text ? std::u16string_view(text) : std::u16string_view();
  // Only a null caption becomes "Error"; an empty one stays empty.
  std::u16string_view c = caption ? std::u16string_view(caption) : std::u16string_view(u"Error");
  if (BoxHook()) return BoxHook()(owner, t, c, type);
  return CurrentMessageBoxes().Show(owner, t, c, type);
}

namespace input {

// Call this once the backend already reports the new geometry: the old values come from the caller
// and each message is sent only if its part differs.
void ScreenChanged(SIZE oldScreen, RECT oldWorkArea) {
  SIZE screen = CurrentBackend().ScreenSize();
  RECT work = CurrentBackend().WorkArea();
  // The width goes in the low word and the height in the high word: 1920 by 1080 gives 0x04380780.
  if (screen != oldScreen) Broadcast(WM_DISPLAYCHANGE, 32, MAKELPARAM(screen.cx, screen.cy));
  if (work != oldWorkArea) Broadcast(WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
}

}  // namespace input
}  // namespace win
