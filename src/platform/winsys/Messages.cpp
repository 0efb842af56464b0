// Messages and their loop.
//
// Each thread has a queue of posted messages (input is posted too). Retrieval
// follows a fixed order: posted messages first, then WM_QUIT, then a due hover
// notification (posted, then retrieved), then WM_PAINT for a window with an
// update region, then a due WM_TIMER. WM_PAINT and WM_TIMER are never queued:
// they are made when nothing else is waiting, so they come last and coalesce.
// When a thread finds nothing at all, the damage painted since the last time is
// presented, and GetMessage waits on the backend until the next timer or hover.
// A WM_PAINT that was taken from the queue but never dispatched (a message
// hook marked it handled) leaves its window's update region as painted when
// the thread next takes a message, so the loop cannot spin on it.
#include "platform/winsys/WindowSystem.h"

#include <algorithm>

namespace win::detail {

std::mutex& QueueMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

ThreadQueue& QueueOf(std::thread::id thread) {
  static auto* queues = new std::map<std::thread::id, ThreadQueue>;
  return (*queues)[thread];
}

namespace {
std::map<HWND, std::thread::id>& WindowThreads() {
  static auto* threads = new std::map<HWND, std::thread::id>;
  return *threads;
}

// A message stamped with the time, without the pointer position (which only
// the window system's thread may read).
MSG Stamped(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m{};
  m.hwnd = hwnd.Id();
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = CurrentBackend().Now();
  return m;
}
}  // namespace

void RegisterWindowThread(HWND hwnd, std::thread::id thread) {
  std::lock_guard lock(QueueMutex());
  WindowThreads()[hwnd] = thread;
}

void UnregisterWindowThread(HWND hwnd) {
  std::lock_guard lock(QueueMutex());
  WindowThreads().erase(hwnd);
}

bool Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, bool first) {
  std::thread::id self = std::this_thread::get_id();
  MSG m = Stamped(hwnd, msg, wp, lp);
  {
    std::lock_guard lock(QueueMutex());
    std::thread::id thread = self;
    if (hwnd) {
      auto it = WindowThreads().find(hwnd);
      if (it == WindowThreads().end()) return false;
      thread = it->second;
    }
    // The pointer position belongs to the window system's thread.
    if (thread == self) m.pt = VlPoint{S().pointer.x, S().pointer.y};
    if (first)
      QueueOf(thread).posted.push_front(m);
    else
      QueueOf(thread).posted.push_back(m);
  }
  CurrentBackend().Wake();
  return true;
}

void RemoveMessagesFor(HWND hwnd) {
  std::lock_guard lock(QueueMutex());
  std::erase_if(QueueOf(std::this_thread::get_id()).posted, [hwnd](const MSG& m) { return HWND(m.hwnd) == hwnd; });
}

namespace {

bool InRange(UINT msg, UINT min, UINT max) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

bool Matches(const MSG& m, HWND filter, UINT min, UINT max) {
  return (!filter || HWND(m.hwnd) == filter) && InRange(m.message, min, max);
}

MSG Make(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  MSG m = Stamped(hwnd, msg, wp, lp);
  m.pt = VlPoint{S().pointer.x, S().pointer.y};
  return m;
}

bool TakePosted(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  std::lock_guard lock(QueueMutex());
  ThreadQueue& q = QueueOf(std::this_thread::get_id());
  auto it = std::find_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return Matches(m, filter, min, max); });
  if (it != q.posted.end()) {
    *out = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  // WM_QUIT ends loops whatever they filter for.
  if (q.quit) {
    *out = Make(0, WM_QUIT, WPARAM(q.quitCode), 0);
    if (remove) {
      q.quit = false;
      q.lastQuitCode = q.quitCode;
    }
    return true;
  }
  return false;
}

// The window whose WM_PAINT was last taken from this thread's queue and not
// yet dispatched.
thread_local HWND t_paintTaken;

void ValidateUndispatchedPaint() {
  const HWND h = t_paintTaken;
  t_paintTaken = nullptr;
  if (Window* w = h ? Find(h) : nullptr; w && (w->update || w->internalPaint))
    RedrawWindow(h, nullptr, 0, RDW_VALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_NOCHILDREN);
}

// One attempt to find a message; presents pending damage when there is none.
bool NextMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  // Only a retrieval that takes messages counts: a caller may peek before it
  // dispatches the paint it holds.
  if (remove) ValidateUndispatchedPaint();
  CurrentBackend().PollEvents();
  if (TakePosted(out, filter, min, max, remove)) return true;
  DWORD now = CurrentBackend().Now();
  if (HoverDue(now)) {
    DeliverHover();
    if (TakePosted(out, filter, min, max, remove)) return true;
  }
  if (InRange(WM_PAINT, min, max)) {
    if (HWND h = NextWindowToPaint(filter)) {
      *out = Make(h, WM_PAINT, 0, 0);
      if (remove) t_paintTaken = h;
      return true;
    }
  }
  if (InRange(WM_TIMER, min, max) && TakeDueTimer(filter, now, out, remove)) return true;
  PresentDamage();
  return false;
}

std::optional<DWORD> WaitTimeout() {
  std::optional<DWORD> due = NextTimerDue();
  std::optional<DWORD> hover = NextHoverDue();
  if (hover && (!due || *hover < *due)) due = hover;
  if (!due) return std::nullopt;
  DWORD now = CurrentBackend().Now();
  return DWORD(std::max<std::int64_t>(0, std::int64_t(*due) - std::int64_t(now)));
}

}  // namespace
}  // namespace win::detail

namespace win {
using namespace detail;

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return Call(hwnd, msg, wp, lp); }

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (Post(hwnd, msg, wp, lp)) return TRUE;
  ForeignWindows* foreign = CurrentForeignWindows();
  return foreign && foreign->Post(hwnd, msg, wp, lp) ? TRUE : FALSE;
}

BOOL ChangeWindowMessageFilterEx(HWND hwnd, UINT msg, DWORD action, void*) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  std::vector<UINT>& accepted = w->foreignAccepted;
  switch (action) {
    case MSGFLT_RESET: accepted.clear(); return TRUE;
    case MSGFLT_ALLOW:
      if (msg < WM_USER) return FALSE;
      if (std::find(accepted.begin(), accepted.end(), msg) == accepted.end()) accepted.push_back(msg);
      return TRUE;
    case MSGFLT_DISALLOW: std::erase(accepted, msg); return TRUE;
    default: return FALSE;
  }
}

bool AcceptsForeignMessage(HWND hwnd, UINT msg) {
  Window* w = Find(hwnd);
  return w && msg >= WM_USER &&
         std::find(w->foreignAccepted.begin(), w->foreignAccepted.end(), msg) != w->foreignAccepted.end();
}

void PostQuitMessage(int exitCode) {
  {
    std::lock_guard lock(QueueMutex());
    ThreadQueue& q = QueueOf(std::this_thread::get_id());
    q.quit = true;
    q.quitCode = exitCode;
  }
  CurrentBackend().Wake();
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  FreeParkedIfIdle();
  return NextMessage(msg, hwnd, min, max, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max) {
  FreeParkedIfIdle();
  while (!NextMessage(msg, hwnd, min, max, true)) CurrentBackend().Wait(WaitTimeout());
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
  MSG m;
  while (!NextMessage(&m, 0, 0, 0, false)) CurrentBackend().Wait(WaitTimeout());
  return TRUE;
}

int QuitExitCode() {
  std::lock_guard lock(QueueMutex());
  return QueueOf(std::this_thread::get_id()).lastQuitCode;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  UINT vk = UINT(msg->wParam);
  bool shift = S().keys[VK_SHIFT] & 0x80;
  char16_t ch = 0;
  if (vk >= 'A' && vk <= 'Z')
    ch = shift ? char16_t(vk) : char16_t(vk - 'A' + 'a');
  else if (vk >= '0' && vk <= '9')
    ch = char16_t(vk);
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB)
    ch = char16_t(vk);
  if (!ch || (S().keys[VK_CONTROL] & 0x80)) return FALSE;
  // The character is the next message, ahead of anything queued behind the key.
  Post(HWND(msg->hwnd), WM_CHAR, ch, msg->lParam, true);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // The callback is called with the signature it was set with; an address
    // that was never a timer callback is not called at all.
    const auto kind = KnownCallback(std::uintptr_t(msg->lParam));
    ++S().callDepth;
    if (kind == CallbackKind::TimerProc)
      reinterpret_cast<TIMERPROC>(msg->lParam)(HWND(msg->hwnd), WM_TIMER, msg->wParam, msg->time);
    else if (kind == CallbackKind::RawTimerProc)
      reinterpret_cast<RawTimerProc>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    --S().callDepth;
    return 0;
  }
  if (msg->message == WM_PAINT && HWND(msg->hwnd) == t_paintTaken) t_paintTaken = nullptr;
  // A procedure that did not validate its window, or threw while painting,
  // would otherwise be sent WM_PAINT forever: what it left is taken as painted.
  auto validate = [msg] {
    if (msg->message != WM_PAINT) return;
    if (Window* w = Find(HWND(msg->hwnd)); w && (w->update || w->internalPaint)) {
      RedrawWindow(HWND(msg->hwnd), nullptr, 0, RDW_VALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_NOCHILDREN);
    }
  };
  LRESULT r = 0;
  try {
    r = Call(HWND(msg->hwnd), msg->message, msg->wParam, msg->lParam);
  } catch (...) {
    validate();
    throw;
  }
  validate();
  return r;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_NCHITTEST: return HTCLIENT;
    case WM_ERASEBKGND: {
      Window* w = Find(hwnd);
      if (!w || !w->background) return 0;
      RECT r = ClientRect(*w);
      FillRect(HDC(wp), &r, w->background);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SYSCOMMAND:
      switch (wp & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        default: break;
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      if (LRESULT(wp) == HTCAPTION) RunMoveLoop(GetAncestor(hwnd, GA_ROOT));
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      Window* w = Find(hwnd);
      if (!pos || !w) return 0;
      RECT r = w->rect;
      if (!(pos->flags & SWP_NOCLIENTMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
      if (!(pos->flags & SWP_NOCLIENTSIZE)) {
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
        SendMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(r.Width(), r.Height()));
      }
      return 0;
    }
    case WM_ACTIVATE:
      // An activated window takes the keyboard focus unless it already holds it.
      if (LOWORD(wp) != WA_INACTIVE && !IsIconic(hwnd)) {
        HWND f = GetFocus();
        if (!f || (f != hwnd && !IsChild(hwnd, f))) SetFocus(hwnd);
      }
      return 0;
    default: return 0;
  }
}

}  // namespace win
