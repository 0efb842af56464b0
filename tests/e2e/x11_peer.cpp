// A program of another process for the end-to-end tests: one window of a given
// class and caption, which writes the application messages it receives to
// standard output ("0x<msg> 0x<wParam> <lParam>"), ends on WM_USER+1 and shows
// a message box on WM_USER+5. It takes WM_USER+1, +3, +5 and +7 from outside.
#include "platform/base/Strings.h"
#include "platform/winsys/Backend.h"
#include "platform/winsys/User.h"
#include "platform/winsys/x11/X11Platform.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace win;

LRESULT Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m >= WM_USER || m == WM_TIMER || m == WM_CLOSE) {
    std::printf("0x%x 0x%llx %lld\n", m, static_cast<unsigned long long>(wp), static_cast<long long>(lp));
    std::fflush(stdout);
  }
  if (m == WM_USER + 1) {
    PostQuitMessage(0);
    return 0;
  }
  if (m == WM_USER + 5) {
    int answer = MessageBoxW(h, u"Can not load image x.png", u"LoadImage", MB_OK);
    std::printf("box %d\n", answer);
    std::fflush(stdout);
    return 0;
  }
  if (m == WM_TIMER || m == WM_CLOSE) return 0;
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace

int main(int argc, char** argv) {
  win::RegisterX11Backend();
  std::string cls = "TMainForm", caption = "Peer";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--class") == 0) cls = argv[i + 1];
    if (std::strcmp(argv[i], "--caption") == 0) caption = argv[i + 1];
  }
  WNDCLASSW wc;
  wc.lpfnWndProc = &Proc;
  wc.className = FromUtf8(cls);
  RegisterClassW(wc);
  HWND h = CreateWindowExW(0, wc.className, FromUtf8(caption), WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, 0);
  if (!h) return 3;
  // What other processes may post (WM_USER+8 stays refused).
  for (UINT m : {WM_USER + 1, WM_USER + 3, WM_USER + 5, WM_USER + 7})
    ChangeWindowMessageFilterEx(h, m, MSGFLT_ALLOW, nullptr);
  std::printf("ready %s\n", CurrentBackend().Name());
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return QuitExitCode();
}
