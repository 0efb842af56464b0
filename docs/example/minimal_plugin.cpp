// A complete, minimal application plug-in: one window that greets the user,
// and a status line. Build it against the staged SDK:
//
//   g++ -std=c++20 -shared -fPIC -I build/stage/sdk/include minimal_plugin.cpp
//       -L build/stage -lvorlanekit -Wl,-rpath,'$ORIGIN/..' -o build/stage/Hello/hello.so
#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Text.h"
#include "platform/winsys/User.h"
#include "vorlane/plugin.h"

using namespace win;

namespace {

HostCallbackProc g_host = nullptr;
AppWindowItem g_item = {};
AppWindowList g_list = {0, &g_item};

LRESULT HelloProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH back = CreateSolidBrush(RGB(0x20, 0x2C, 0x3C));
    FillRect(dc, &r, back);
    DeleteObject(back);
    LOGFONTW lf;
    lf.lfHeight = 28;
    const char16_t face[] = u"Arial";
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    HGDIOBJ old = SelectObject(dc, CreateFontIndirectW(&lf));
    SetTextColor(dc, RGB(0xF0, 0xF4, 0xFA));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, u"Hello from a plug-in", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    DeleteObject(SelectObject(dc, old));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void Report(const char16_t* text) {
  StatusData status = {};
  status.Status = APSTATUS_SHOW_INFO;
  for (int i = 0; text[i] && i < VL_STRING_FIELD - 1; ++i) status.Text[i] = text[i];
  g_host(APMSG_STATUS, &status);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t Command(uint32_t code, void* param) {
  switch (code) {
    case APCMD_GET_LAYOUT: static_cast<AppData*>(param)->LayoutMode = 0; break;
    case APCMD_REGISTER_HOST: {
      auto* registration = static_cast<HostRegistration*>(param);
      g_host = registration->Callback;
      WNDCLASSW cls;
      cls.lpfnWndProc = HelloProc;
      cls.className = u"HelloWindow";
      RegisterClassW(cls);
      // Owned by the panel: it floats above it and goes with it.
      // The records carry windows as plain ids: HWND(id) and .Id() convert.
      const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, u"HelloWindow", u"Hello", WS_POPUP, 0, 0, 420, 240,
                                          HWND(registration->Panel));
      g_item.Window = window.Id();
      g_item.Width = 420;
      g_item.Height = 240;
      g_list.Count = 1;
      registration->Windows = &g_list;  // the panel places and shows the window
      Report(u"Hello is running");
      break;
    }
    case APCMD_MINIMIZED: ShowWindow(HWND(g_item.Window), SW_HIDE); break;
    default: break;  // every other command may be ignored
  }
  return 0;
}
