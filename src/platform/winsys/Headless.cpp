// The test-facing side of the headless backend.
#include "platform/winsys/Headless.h"

#include "platform/winsys/WindowSystem.h"

namespace win::headless {
namespace {

// The function object is allocated once and never freed, so no exit-time destructor can run on it.
// An empty function means Pump uses its own loop.
std::function<void()>& CustomPump() {
  static auto* pump = new std::function<void()>;
  return *pump;
}

// When another backend is current this installs a headless one through Reset, which clears the
// window state, so windows should be created after the first driving call.
HeadlessBackend& Need() {
  HeadlessBackend* h = Current();
  if (!h) h = &Reset();
  return *h;
}

// Outside a modal loop's wait the caller expects the effects to be done.
void Settle() {
  if (!Need().InStep()) Pump();
}

}  // namespace

HeadlessBackend& Reset(const Config& config) {
  // The state is reset while the previous backend is still installed. The reference is taken
  // before ownership moves and holds until the backend is replaced.
  detail::ResetState();
  auto backend = std::make_unique<HeadlessBackend>(config);
  HeadlessBackend& ref = *backend;
  InstallBackend(std::move(backend));
  return ref;
}

HeadlessBackend* Current() { return dynamic_cast<HeadlessBackend*>(&CurrentBackend()); }

void Pump() {
  if (CustomPump()) {
    CustomPump()();
    return;
  }
  MSG msg;
  while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit belongs to whatever loop runs the program: put it back.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void SetPump(std::function<void()> pump) { CustomPump() = std::move(pump); }

DWORD Now() { return Need().Now(); }

void AdvanceClock(DWORD ms) {
  HeadlessBackend& b = Need();
  DWORD start = b.Now();
  DWORD target = start + ms;
  // Differences are read as signed so the clock may wrap: from 0xFFFFFFF0, 32 ms leads to 0x10,
  // and a timer due at 5 lies 21 ms ahead and 11 ms before the target.
  auto dueWithin = [&](DWORD t) { return std::int32_t(t - b.Now()) >= 0 && std::int32_t(target - t) >= 0; };
  while (!b.InStep()) {
    std::optional<DWORD> next = detail::NextTimerDue();
    std::optional<DWORD> hover = detail::NextHoverDue();
    if (hover && (!next || std::int32_t(*hover - *next) < 0)) next = hover;
    // A timer due exactly at the target still fires here.
    if (!next || std::int32_t(*next - target) > 0) break;
    // An overdue timer is pumped without turning the clock back.
    if (dueWithin(*next)) b.SetNow(*next);
    Pump();
    // A due timer that the pump could not take (another thread's) must not stall the walk.
    std::optional<DWORD> after = detail::NextTimerDue();
    std::optional<DWORD> afterHover = detail::NextHoverDue();
    bool stuck =
        (after && std::int32_t(*after - b.Now()) <= 0) || (afterHover && std::int32_t(*afterHover - b.Now()) <= 0);
    if (stuck) break;
  }
  b.SetNow(target);
  Settle();
}

void MovePointer(int x, int y) {
  Need();
  input::PointerMoved(POINT{x, y});
  Settle();
}

void PressButton(int button) {
  Need();
  input::ButtonChanged(button, true);
  Settle();
}

void ReleaseButton(int button) {
  Need();
  input::ButtonChanged(button, false);
  Settle();
}

void Click(int x, int y, int button) {
  MovePointer(x, y);
  PressButton(button);
  ReleaseButton(button);
}

void PressKey(UINT vk) {
  Need();
  input::KeyChanged(vk, true);
  Settle();
}

void ReleaseKey(UINT vk) {
  Need();
  input::KeyChanged(vk, false);
  Settle();
}

void SetScreen(SIZE screen, RECT workArea) { Need().SetScreen(screen, workArea); }

void QueueStep(std::function<void()> step) { Need().QueueStep(std::move(step)); }

HBITMAP Snapshot() {
  HeadlessBackend& b = Need();
  if (!b.InStep()) Pump();
  // Compose reads only front buffers, so damage must reach them first. Inside a step, pending
  // paints stay undispatched.
  detail::PresentDamage();
  return b.Compose();
}

bool SnapshotToPng(const std::string& path) {
  HBITMAP shot = Snapshot();
  bool ok = WriteBitmapPng(shot, path);
  DeleteObject(shot);
  return ok;
}

}  // namespace win::headless
