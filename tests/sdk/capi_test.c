/* The C interface as a C author uses it: compiled as C99 with -pedantic
 * against the staged SDK only, linked with libvorlanekit.so, run on the
 * headless backend. Makes a window, paints it, draws text, runs timers,
 * subclasses the window, loads a PNG, builds a kit panel with a button and a
 * glow label and clicks them. Argument: the folder holding the button pictures (button_n.png ...).
 * Exit status 0 when every check held; each failed check is printed. */
#include "vorlane/headless.h"
#include "vorlane/windows.h"

#include <stdio.h>
#include <string.h>

static int g_failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++g_failures;                                                            \
    }                                                                          \
  } while (0)

#define BACKGROUND RGB(200, 30, 20)

typedef struct Window {
  int created;
  int paints;
  int ticks;
  int textHeight;
  RECT textRect;
  HBITMAP picture;
} Window;

static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* self = (Window*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
  switch (msg) {
    case WM_CREATE: {
      const CREATESTRUCTW* cs = (const CREATESTRUCTW*)lParam;
      self = (Window*)cs->lpCreateParams;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)self);
      self->created = 1;
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      RECT all;
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH brush = CreateSolidBrush(BACKGROUND);
      HFONT font = CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Liberation Sans");
      HGDIOBJ oldFont;
      GetClientRect(hwnd, &all);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      oldFont = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      SetRect(&self->textRect, 10, 10, 290, 40);
      self->textHeight = DrawTextA(dc, "Hello from C", -1, &self->textRect, DT_SINGLELINE | DT_LEFT | DT_TOP);
      SelectObject(dc, oldFont);
      DeleteObject(font);
      if (self->picture) {
        HDC src = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(src, self->picture);
        BITMAP info;
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GetObjectW(self->picture, sizeof info, &info);
        AlphaBlend(dc, 200, 40, info.bmWidth, info.bmHeight, src, 0, 0, info.bmWidth, info.bmHeight, blend);
        SelectObject(src, old);
        DeleteDC(src);
      }
      EndPaint(hwnd, &ps);
      ++self->paints;
      return 0;
    }
    case WM_TIMER:
      if (wParam == 7) ++self->ticks;
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

/* A timer callback: the window it was set for, as its handle. */
static int g_callbackTicks = 0;
static HWND g_callbackWindow = 0;

static void TimerCallback(HWND hwnd, UINT msg, UINT_PTR id, DWORD time) {
  (void)time;
  if (msg == WM_TIMER && id == 8) {
    ++g_callbackTicks;
    g_callbackWindow = hwnd;
  }
}

/* A subclass: answers one message itself and passes the others on. */
static WNDPROC g_previousProc = NULL;

static LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 9) return 99;
  return CallWindowProcW(g_previousProc, hwnd, msg, wParam, lParam);
}

/* Screen pixels from one snapshot. */
typedef struct Screen {
  HBITMAP bitmap;
  HDC dc;
} Screen;

static Screen TakeScreen(void) {
  Screen s;
  s.bitmap = VlHeadlessSnapshot();
  s.dc = CreateCompatibleDC(0);
  SelectObject(s.dc, s.bitmap);
  return s;
}

static void FreeScreen(Screen* s) {
  DeleteDC(s->dc);
  DeleteObject(s->bitmap);
}

static void OnClick(VLCONTROL control, void* data) {
  (void)control;
  ++*(int*)data;
}

static void TestText(void) {
  /* UTF-8 to UTF-16 and back, sizes first, as an author calls them. */
  const char* narrow =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC"; /* "Grüße €" */
  WCHAR wide[32];
  char back[32];
  int units = MultiByteToWideChar(CP_UTF8, 0, narrow, -1, NULL, 0);
  CHECK(units == 8); /* 7 characters and the zero */
  CHECK(MultiByteToWideChar(CP_UTF8, 0, narrow, -1, wide, 32) == 8);
  CHECK(wide[2] == 0x00FC && wide[6] == 0x20AC && wide[7] == 0);
  CHECK(MultiByteToWideChar(CP_UTF8, 0, narrow, -1, wide, 4) == 0); /* too small */
  CHECK(WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL) == (int)strlen(narrow) + 1);
  CHECK(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, 32, NULL, NULL) == (int)strlen(narrow) + 1);
  CHECK(strcmp(back, narrow) == 0);
  CHECK(VlStrLenW(wide) == 7);
  CHECK(MultiByteToWideChar(1252, 0, narrow, -1, wide, 32) == 0); /* only UTF-8 */
}

int main(int argc, char** argv) {
  char path[4096];
  Window state;
  WNDCLASSA cls;
  HWND hwnd;
  RECT r;
  BITMAP info;
  int x, y, changed;
  VLCONTROL panel, button, label, image;
  int buttonClicks = 0, labelClicks = 0;
  WCHAR caption[16];

  if (argc < 2) {
    fprintf(stderr, "usage: capi_test PICTURE_FOLDER\n");
    return 2;
  }
  CHECK(VlSdkVersion() == VORLANE_SDK_VERSION);
  VlHeadlessReset();
  CHECK(VlHeadlessActive());
  TestText();

  memset(&state, 0, sizeof state);
  snprintf(path, sizeof path, "%s/button_n.png", argv[1]);
  state.picture = (HBITMAP)LoadImageA(NULL, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  CHECK(state.picture != 0);
  CHECK(GetObjectW(state.picture, sizeof info, &info) == (int)sizeof info);
  CHECK(info.bmBitsPixel == 32 && info.bmWidth > 0 && info.bmHeight > 0);
  CHECK(LoadImageA(NULL, "/nonexistent/picture.png", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE) == 0);

  memset(&cls, 0, sizeof cls);
  cls.lpfnWndProc = WindowProc;
  cls.lpszClassName = "CApiTestWindow";
  CHECK(RegisterClassA(&cls) != 0);
  CHECK(RegisterClassA(&cls) == 0); /* once only */

  hwnd =
      CreateWindowExA(0, "CApiTestWindow", "C window", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, 0, 0, NULL, &state);
  CHECK(hwnd != 0);
  CHECK(state.created);
  CHECK(GetWindowTextA(hwnd, path, sizeof path) == 8 && strcmp(path, "C window") == 0);
  CHECK(GetWindowRect(hwnd, &r) && r.left == 100 && r.top == 100 && r.right == 400 && r.bottom == 300);
  VlHeadlessPump();
  CHECK(state.paints >= 1);

  /* What the window painted is on the screen: the background, text over it,
   * the picture at (200, 40). */
  CHECK(VlHeadlessScreenPixel(100 + 150, 100 + 150) == BACKGROUND);
  CHECK(state.textHeight > 0);
  {
    Screen screen = TakeScreen();
    CHECK(screen.bitmap != 0);
    CHECK(GetPixel(screen.dc, 100 + 150, 100 + 150) == BACKGROUND);
    changed = 0;
    for (y = state.textRect.top; y < state.textRect.bottom; ++y)
      for (x = state.textRect.left; x < state.textRect.left + 120; ++x)
        if (GetPixel(screen.dc, 100 + x, 100 + y) != BACKGROUND) ++changed;
    CHECK(changed > 20);
    changed = 0;
    for (y = 40; y < 40 + info.bmHeight && y < 200; ++y)
      for (x = 200; x < 200 + info.bmWidth && x < 300; ++x)
        if (GetPixel(screen.dc, 100 + x, 100 + y) != BACKGROUND) ++changed;
    CHECK(changed > 0);
    FreeScreen(&screen);
  }

  /* The UTF-16 forms give what the UTF-8 ones give. */
  {
    WCHAR title[32], back16[32];
    LOGFONTW lf;
    RECT a, w;
    HDC dc = CreateCompatibleDC(0);
    HFONT font;
    MultiByteToWideChar(CP_UTF8, 0, "Fen\xC3\xAAtre", -1, title, 32); /* "Fenêtre" */
    CHECK(SetWindowTextW(hwnd, title));
    CHECK(GetWindowTextW(hwnd, back16, 32) == 7 && back16[3] == 0x00EA);
    CHECK(GetWindowTextLengthW(hwnd) == 7);
    CHECK(GetWindowTextA(hwnd, path, 4) == 3); /* "Fen": the cut keeps whole characters */
    CHECK(GetWindowTextA(hwnd, path, 5) == 3 && strcmp(path, "Fen") == 0);
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = -20;
    lf.lfWeight = FW_NORMAL;
    MultiByteToWideChar(CP_UTF8, 0, "Liberation Sans", -1, lf.lfFaceName, 32);
    font = CreateFontIndirectW(&lf);
    CHECK(font != 0);
    SelectObject(dc, font);
    SetRect(&a, 0, 0, 0, 0);
    SetRect(&w, 0, 0, 0, 0);
    CHECK(DrawTextA(dc, "Fen\xC3\xAAtre", -1, &a, DT_CALCRECT | DT_SINGLELINE) > 0);
    CHECK(DrawTextW(dc, title, -1, &w, DT_CALCRECT | DT_SINGLELINE) > 0);
    CHECK(a.right > 40 && a.right == w.right && a.bottom == w.bottom);
    DeleteDC(dc);
    CHECK(DeleteObject(font));
  }

  /* A repaint on request. */
  {
    int before = state.paints;
    InvalidateRect(hwnd, NULL, FALSE);
    VlHeadlessPump();
    CHECK(state.paints == before + 1);
  }

  /* Timers on the virtual clock: three ticks in 350 ms, none once killed. */
  CHECK(SetTimer(hwnd, 7, 100, NULL) == 7);
  VlHeadlessAdvanceClock(350);
  CHECK(state.ticks == 3);
  CHECK(KillTimer(hwnd, 7));
  VlHeadlessAdvanceClock(300);
  CHECK(state.ticks == 3);

  /* A timer with a callback: the callback hears it, the procedure does not. */
  CHECK(SetTimer(hwnd, 8, 100, TimerCallback) == 8);
  VlHeadlessAdvanceClock(250);
  CHECK(g_callbackTicks == 2 && g_callbackWindow == hwnd);
  CHECK(KillTimer(hwnd, 8));

  /* Subclassing through GWLP_WNDPROC, and back. */
  g_previousProc = (WNDPROC)SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)SubclassProc);
  CHECK(g_previousProc == WindowProc);
  CHECK(GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == (LONG_PTR)SubclassProc);
  CHECK(SendMessageW(hwnd, WM_USER + 9, 0, 0) == 99);
  {
    int before = state.paints;
    InvalidateRect(hwnd, NULL, FALSE);
    VlHeadlessPump();
    CHECK(state.paints == before + 1); /* passed on to the window's own procedure */
  }
  CHECK(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, (LONG_PTR)g_previousProc) == (LONG_PTR)SubclassProc);
  CHECK(SendMessageW(hwnd, WM_USER + 9, 0, 0) == 0);

  /* The kit: a panel in the lower half, a button and a glow label on it. */
  panel = VlPanelCreate(hwnd, 0, 100, 300, 100);
  CHECK(panel != 0);
  CHECK(VlPanelSetColor(panel, RGB(0, 0, 90)));
  {
    char n[4096], d[4096], o[4096], un[4096];
    snprintf(n, sizeof n, "%s/button_n.png", argv[1]);
    snprintf(d, sizeof d, "%s/button_d.png", argv[1]);
    snprintf(o, sizeof o, "%s/button_o.png", argv[1]);
    snprintf(un, sizeof un, "%s/button_un.png", argv[1]);
    button = VlButtonCreateA(panel, 10, 10, n, d, o, un, "Start");
  }
  CHECK(button != 0);
  CHECK(VlControlWindow(button) != 0);
  label = VlLabelCreateA(panel, 160, 20, "Glow");
  CHECK(label != 0);
  CHECK(VlControlWindow(label) == 0); /* windowless */
  CHECK(VlLabelSetGlow(label, RGB(255, 255, 0), 200, 3, 100));
  CHECK(VlControlSetFontA(label, "Liberation Sans", 18, TRUE));
  CHECK(VlControlSetTextColor(label, RGB(255, 255, 255)));
  CHECK(VlControlSetOnClick(button, OnClick, &buttonClicks));
  CHECK(VlControlSetOnClick(label, OnClick, &labelClicks));
  CHECK(VlLabelSetGlow(button, 0, 0, 0, 0) == FALSE); /* not a label */
  CHECK(VlControlSetCaptionA(label, "Gl\xC3\xBCht"));
  CHECK(VlControlGetCaptionW(label, caption, 16) == 5 && caption[2] == 0x00FC);
  snprintf(path, sizeof path, "%s/button_o.png", argv[1]);
  image = VlImageCreateA(panel, 240, 10, path);
  CHECK(image != 0);
  VlHeadlessPump();

  CHECK(VlControlGetBounds(button, &r));
  CHECK(r.right - r.left == info.bmWidth && r.bottom - r.top == info.bmHeight);
  VlHeadlessClick(100 + 0 + (r.left + r.right) / 2, 100 + 100 + (r.top + r.bottom) / 2);
  CHECK(buttonClicks == 1);
  CHECK(labelClicks == 0);
  CHECK(VlControlGetBounds(label, &r));
  CHECK(r.right > r.left && r.bottom > r.top);
  VlHeadlessClick(100 + (r.left + r.right) / 2, 100 + 100 + (r.top + r.bottom) / 2);
  CHECK(labelClicks == 1);
  CHECK(buttonClicks == 1);
  /* The label's text shows on the panel's colour. */
  {
    Screen screen = TakeScreen();
    changed = 0;
    for (y = r.top; y < r.bottom; ++y)
      for (x = r.left; x < r.right; ++x)
        if (GetPixel(screen.dc, 100 + x, 200 + y) != RGB(0, 0, 90)) ++changed;
    CHECK(changed > 10);
    FreeScreen(&screen);
  }

  /* Message boxes are answered OK without a screen. */
  CHECK(MessageBoxA(hwnd, "A box from C", "capi_test", MB_OK) == IDOK);

  /* Destroying the panel takes its controls with it; their handles go stale. */
  CHECK(VlControlDestroy(panel));
  CHECK(VlControlSetCaptionA(label, "gone") == FALSE);
  CHECK(VlControlDestroy(button) == FALSE);
  CHECK(VlControlDestroy(image) == FALSE);
  /* A window destroyed under a panel and its button: the controls may still
   * be destroyed afterwards. */
  panel = VlPanelCreate(hwnd, 0, 0, 100, 100);
  snprintf(path, sizeof path, "%s/button_n.png", argv[1]);
  button = VlButtonCreateA(panel, 0, 0, path, NULL, NULL, NULL, "Late");
  CHECK(panel != 0 && button != 0);
  CHECK(DestroyWindow(hwnd));
  CHECK(!IsWindow(hwnd));
  CHECK(VlControlDestroy(panel));
  CHECK(VlControlSetCaptionA(button, "gone") == FALSE);
  CHECK(DeleteObject(state.picture));

  if (g_failures) fprintf(stderr, "%d checks failed\n", g_failures);
  return g_failures ? 1 : 0;
}
