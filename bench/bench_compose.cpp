// A full frame of a panel-sized window: the 1019 x 559 top-level window and
// ten child controls each paint themselves into the window's surface, and the
// damaged area is presented. Beside it, a plain copy of the same pixels. Only
// damaged areas are recomposed in practice; a full frame is the worst case.
#include "platform/winsys/Headless.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>

namespace {

using namespace win;

constexpr int kWidth = 1019;
constexpr int kHeight = 559;

// Each window copies its own picture: the bitmap of a window lives in a memory DC.
std::map<HWND, HDC>& Pictures() {
  static std::map<HWND, HDC> pictures;
  return pictures;
}

HDC MakePicture(int w, int h, BYTE seed) {
  HBITMAP bmp = CreateDIBitmap32(w, h, 32);
  for (int y = 0; y < h; ++y) {
    BYTE* row = BitmapRow(bmp, y);
    for (int x = 0; x < w * 4; ++x) row[x] = BYTE(seed + x + y);
  }
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, bmp);
  return dc;
}

LRESULT PictureProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    const RECT& r = ps.rcPaint;
    BitBlt(dc, r.left, r.top, r.Width(), r.Height(), Pictures()[h], r.left, r.top, SRCCOPY);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

struct Panel {
  HWND top = 0;
  Panel() {
    headless::Reset();
    WNDCLASSW cls;
    cls.lpfnWndProc = &PictureProc;
    cls.className = u"BenchPicture";
    RegisterClassW(cls);
    top = CreateWindowExW(0, u"BenchPicture", u"Panel", WS_POPUP, 100, 100, kWidth, kHeight, 0);
    Pictures()[top] = MakePicture(kWidth, kHeight, 1);
    for (int i = 0; i < 10; ++i) {
      int x = 40 + (i % 5) * 190, y = 120 + (i / 5) * 200;
      HWND c = CreateWindowExW(0, u"BenchPicture", u"", WS_CHILD | WS_VISIBLE, x, y, 160, 60, top);
      Pictures()[c] = MakePicture(160, 60, BYTE(10 * i));
    }
    ShowWindow(top, SW_SHOW);
    headless::Pump();
  }
  ~Panel() {
    for (auto& [h, dc] : Pictures()) {
      HBITMAP bmp = GetTargetBitmap(dc);
      DeleteDC(dc);
      DeleteObject(bmp);
    }
    Pictures().clear();
    headless::Reset();
  }
};

void BM_ComposeAndPresentFullFrame(benchmark::State& state) {
  Panel panel;
  for (auto _ : state) {
    // The window and all its children repaint, then the frame is presented.
    InvalidateRect(panel.top, nullptr, FALSE);
    UpdateWindow(panel.top);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_ComposeAndPresentFullFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainCopyOfTheSamePixels(benchmark::State& state) {
  HDC src = MakePicture(kWidth, kHeight, 1);
  HDC dst = MakePicture(kWidth, kHeight, 2);
  for (auto _ : state) {
    BitBlt(dst, 0, 0, kWidth, kHeight, src, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * kWidth * kHeight * 4);
  for (HDC dc : {src, dst}) {
    HBITMAP bmp = GetTargetBitmap(dc);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
}
BENCHMARK(BM_PlainCopyOfTheSamePixels)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
