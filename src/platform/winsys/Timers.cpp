// Timers on the backend's clock. A due timer yields one WM_TIMER when the
// thread has nothing else to do, however late it is, and then counts its
// interval again from that moment.
#include "platform/winsys/WindowSystem.h"

#include <algorithm>

namespace win::detail {
namespace {

// Shorter intervals would let one timer starve everything else.
constexpr UINT kMinimumInterval = 10;

// The signed difference keeps the order right when the 32-bit clock wraps: 0xFFFFFFF0 is before
// 0x10, as the difference is -32. It holds for times less than 2^31 ms apart.
bool Before(DWORD a, DWORD b) { return std::int32_t(a - b) < 0; }

}  // namespace

// Empty when there are no timers; the time returned may already have passed.
std::optional<DWORD> NextTimerDue() {
  std::optional<DWORD> next;
  for (const Timer& t : S().timers) {
    if (!next || Before(t.due, *next)) next = t.due;
  }
  return next;
}

bool TakeDueTimer(HWND filter, DWORD now, MSG* out, bool remove) {
  Timer* best = nullptr;
  for (Timer& t : S().timers) {
    if (filter && t.hwnd != filter) continue;
    // A timer is due from the exact moment now equals t.due.
    if (Before(now, t.due)) continue;
    // A window's timer fires only on the thread that owns the window; one without a window skips
    // this test.
    if (t.hwnd && (!Find(t.hwnd) || Find(t.hwnd)->thread != std::this_thread::get_id())) continue;
    // The longest overdue timer wins; on a tie the earlier list entry stays.
    if (!best || Before(t.due, best->due)) best = &t;
  }
  if (!best) return false;
  *out = MSG{};
  out->hwnd = best->hwnd.Id();
  out->message = WM_TIMER;
  out->wParam = best->id;
  out->lParam = best->proc.Address();
  out->time = now;
  out->pt = VlPoint{S().pointer.x, S().pointer.y};
  // Counting from now drops missed ticks: interval 10, due 100, taken at 135 gives 145. Without
  // remove the timer stays due and is found again.
  if (remove) best->due = now + best->interval;
  return true;
}

void KillTimersOf(HWND hwnd) {
  std::erase_if(S().timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace win::detail

namespace win {
using namespace detail;

namespace {

std::uintptr_t Set(HWND hwnd, std::uintptr_t id, UINT elapseMs, TimerCallback proc) {
  if (hwnd && !Find(hwnd)) return 0;
  // Without a window the caller's id is ignored and a fresh one is handed out, so the caller needs
  // the returned id to kill the timer.
  if (!hwnd) id = S().nextTimerId++;
  UINT interval = std::max(elapseMs, kMinimumInterval);
  DWORD due = CurrentBackend().Now() + interval;
  for (Timer& t : S().timers) {
    // Setting an existing window and id pair again restarts that timer in place with the new
    // interval and callback.
    if (t.hwnd == hwnd && t.id == id) {
      t.interval = interval;
      t.due = due;
      t.proc = proc;
      return hwnd ? (id ? id : 1) : id;
    }
  }
  S().timers.push_back(Timer{hwnd, id, interval, due, proc});
  return hwnd ? (id ? id : 1) : id;
}

}  // namespace

std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs, TIMERPROC proc) {
  NoteCallback(reinterpret_cast<std::uintptr_t>(proc), CallbackKind::TimerProc);
  return Set(hwnd, id, elapseMs, TimerCallback{proc, nullptr});
}

std::uintptr_t detail::SetRawTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs, RawTimerProc proc) {
  // WM_TIMER carries just the address in lParam, so its signature is noted here for whoever gets
  // it back.
  NoteCallback(reinterpret_cast<std::uintptr_t>(proc), CallbackKind::RawTimerProc);
  return Set(hwnd, id, elapseMs, TimerCallback{nullptr, proc});
}

BOOL KillTimer(HWND hwnd, std::uintptr_t id) {
  auto& timers = S().timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return FALSE;
  timers.erase(it);
  return TRUE;
}

DWORD GetTickCount() { return CurrentBackend().Now(); }

}  // namespace win
