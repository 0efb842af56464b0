/* A clock for the panel, in plain C against the SDK's C interface: one
 * window showing the time over the part of the panel's skin it covers, a
 * timer that moves it on every second, and the time on the panel's status
 * line.
 *
 * Build (the SDK's pkg-config module; see README.md):
 *   cc -std=c99 -shared -fPIC clock.c $(pkg-config --cflags --libs vorlane-sdk) -o clock.so */
#define _POSIX_C_SOURCE 200809L /* localtime_r */

#include "vorlane/windows.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#define CLOCK_WIDTH  480
#define CLOCK_HEIGHT 300
#define TICK_TIMER   1
#define TICK_MS      1000

/* Everything the plug-in keeps: the panel calls it on its one GUI thread. */
static AppData* g_app;
static HostCallbackProc g_host;
static HWND g_window;
static HBITMAP g_background; /* ours once the panel hands it over */
static HFONT g_font;
static char g_time[16];
static AppWindowItem g_items[1];
static AppWindowList g_list = {0, g_items};

static void ReadTime(void) {
  time_t now = time(NULL);
  struct tm local;
  localtime_r(&now, &local);
  strftime(g_time, sizeof g_time, "%H:%M:%S", &local);
}

/* The status line starts at the panel's left edge, where its logo and title
 * are: the padding keeps the text clear of both. */
static void SendStatus(void) {
  char text[128];
  StatusData status;
  if (!g_host) return;
  memset(&status, 0, sizeof status);
  snprintf(text, sizeof text, "%56sClock  %s", "", g_time);
  status.Status = APSTATUS_SHOW_INFO;
  MultiByteToWideChar(CP_UTF8, 0, text, -1, status.Text, VL_STRING_FIELD);
  g_host(APMSG_STATUS, &status);
}

static void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  RECT all;
  HDC dc = BeginPaint(hwnd, &ps);
  GetClientRect(hwnd, &all);
  if (g_background) {
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, g_background);
    BitBlt(dc, 0, 0, all.right, all.bottom, src, 0, 0, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
  } else {
    HBRUSH brush = CreateSolidBrush(RGB(16, 20, 28));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(235, 240, 250));
  {
    HGDIOBJ old = SelectObject(dc, g_font);
    DrawTextA(dc, g_time, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
  }
  EndPaint(hwnd, &ps);
}

static LRESULT ClockProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_ERASEBKGND: return 1; /* WM_PAINT covers every pixel */
    case WM_TIMER:
      if (wParam == TICK_TIMER) {
        ReadTime();
        InvalidateRect(hwnd, NULL, FALSE);
        SendStatus();
      }
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

static void CreateClock(const HostRegistration* registration) {
  WNDCLASSA cls;
  BackgroundRequest request;
  memset(&cls, 0, sizeof cls);
  cls.lpfnWndProc = ClockProc;
  cls.lpszClassName = "VorlaneClock";
  RegisterClassA(&cls);

  g_host = registration->Callback;
  ReadTime();
  g_font = CreateFontA(-96, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Liberation Sans");
  /* Owned by the panel: it moves, shows and hides with it. The panel places it. */
  g_window = CreateWindowExA(WS_EX_TOOLWINDOW, "VorlaneClock", "Clock", WS_POPUP, 0, 0, CLOCK_WIDTH, CLOCK_HEIGHT,
                             registration->Panel, 0, NULL, NULL);
  if (!g_window) return;

  /* The part of the panel's skin under the window, as a bitmap of our own. */
  request.Width = CLOCK_WIDTH;
  request.Height = CLOCK_HEIGHT;
  request.Bitmap = 0;
  g_host(APMSG_GET_BACKGROUND, &request);
  g_background = request.Bitmap;

  g_items[0].Window = g_window;
  g_items[0].Width = CLOCK_WIDTH;
  g_items[0].Height = CLOCK_HEIGHT;
  g_list.Count = 1;
  SetTimer(g_window, TICK_TIMER, TICK_MS, NULL);
  SendStatus();
}

static void DestroyClock(void) {
  g_list.Count = 0;
  if (g_window) {
    KillTimer(g_window, TICK_TIMER);
    DestroyWindow(g_window);
    g_window = 0;
  }
  if (g_background) DeleteObject(g_background);
  if (g_font) DeleteObject(g_font);
  g_background = 0;
  g_font = 0;
}

__attribute__((visibility("default"))) int32_t Command(uint32_t code, void* param) {
  switch (code) {
    case APCMD_GET_LAYOUT:
      g_app = (AppData*)param;
      if (g_app) g_app->LayoutMode = 1; /* one window */
      break;
    case APCMD_REGISTER_HOST:
      if (param) {
        HostRegistration* registration = (HostRegistration*)param;
        CreateClock(registration);
        registration->Windows = &g_list;
      }
      break;
    case APCMD_STOP: DestroyClock(); break;
    default: break; /* the other commands leave the host's zero values */
  }
  return 0;
}
