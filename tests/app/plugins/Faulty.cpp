// A plug-in with one window that misbehaves as the environment variable
// VORLANE_TEST_FAULT says:
//   paint-throw    its window procedure throws out of every WM_PAINT
//   segv-register  it dereferences a null pointer in APCMD_REGISTER_HOST
//   segv-paint     it does so in its window procedure's WM_PAINT
//   abort-stop     it calls abort() in APCMD_STOP
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/winsys/User.h"
#include "vorlane/plugin.h"

namespace {

AppWindowItem g_item{};
AppWindowList g_list{1, &g_item};

bool Fault(const char* name) {
  const char* fault = std::getenv("VORLANE_TEST_FAULT");
  return fault && std::strcmp(fault, name) == 0;
}

// A real fault, not one the sanitizers of a test build report first.
__attribute__((no_sanitize("undefined", "address"), noinline)) void Crash() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

win::LRESULT WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  if (msg == win::WM_PAINT) {
    if (Fault("paint-throw")) throw std::runtime_error("faulty plug-in: paint failed");
    if (Fault("segv-paint")) Crash();
  }
  return win::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

extern "C" std::int32_t Command(std::uint32_t code, void* param) {
  if (code == APCMD_REGISTER_HOST) {
    if (Fault("segv-register")) Crash();
    auto* reg = static_cast<HostRegistration*>(param);
    win::WNDCLASSW cls;
    cls.lpfnWndProc = WindowProc;
    cls.className = u"FaultyWindow";
    win::RegisterClassW(cls);
    g_item.Window = win::CreateWindowExW(win::WS_EX_TOOLWINDOW, u"FaultyWindow", u"", win::WS_POPUP, 0, 0, 300, 200,
                                         win::HWND(reg->Panel))
                        .Id();
    g_item.Width = 300;
    g_item.Height = 200;
    reg->Windows = &g_list;
  }
  if (code == APCMD_STOP && Fault("abort-stop")) std::abort();
  return 0;
}
