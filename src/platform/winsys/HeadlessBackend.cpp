// The headless backend: presentation into per-window front buffers and a
// composer that lays them over the desktop colour in z-order.
#include "platform/winsys/HeadlessBackend.h"

#include "platform/base/Strings.h"
#include "platform/gdi/Gdi.h"
#include "platform/winsys/User.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace win {
namespace {

// A view that does not own its bitmap. A null bitmap leaves the size at zero, which makes
// CopyRect's bounds empty.
struct Pixels {
  int width = 0;
  int height = 0;
  HBITMAP bmp = 0;
  explicit Pixels(HBITMAP b) : bmp(b) {
    BITMAP bm{};
    if (b && GetObject(b, sizeof bm, &bm)) {
      width = bm.bmWidth;
      height = bm.bmHeight;
    }
  }
  BYTE* Row(int y) const { return BitmapRow(bmp, y); }
};

void CopyRect(const Pixels& src, const Pixels& dst, RECT r) {
  // Both bitmaps share the same coordinates, so clipping to the smaller of the two keeps the row
  // copies inside both.
  RECT bounds{0, 0, std::min(src.width, dst.width), std::min(src.height, dst.height)};
  if (!IntersectRect(&r, &r, &bounds)) return;
  for (int y = r.top; y < r.bottom; ++y)
    std::memcpy(dst.Row(y) + r.left * 4, src.Row(y) + r.left * 4, std::size_t(r.Width()) * 4);
}

// Scales by b/255 and truncates: Mul(200, 64) is 50, and a factor of 255 leaves the value
// unchanged.
BYTE Mul(int a, int b) { return BYTE((a * b) / 255); }

// One window pixel over one screen pixel, by the window's layering mode.
void BlendPixel(const BYTE* s, BYTE* d, const TopLevelView& v) {
  using Mode = TopLevelView::Mode;
  // Pixels are stored blue first, while the key is a COLORREF, hence the reordering before the
  // comparison.
  COLORREF rgb = RGB(s[2], s[1], s[0]);
  int k = v.constantAlpha;
  switch (v.mode) {
    case Mode::Nothing: return;
    case Mode::Opaque: std::memcpy(d, s, 3); break;
    case Mode::ColorKey:
      if (rgb == v.key) return;
      std::memcpy(d, s, 3);
      break;
    case Mode::PerPixelAlpha: {
      // Premultiplied source over the screen, scaled by the constant alpha.
      int a = Mul(s[3], k);
      // Colour 100 with alpha 128 over 200 at full constant alpha gives 100 + 99 = 199. The clamp
      // matters when a source colour exceeds its own alpha, where the sum could pass 255 and wrap.
      for (int c = 0; c < 3; ++c) d[c] = BYTE(std::min(255, Mul(s[c], k) + Mul(d[c], 255 - a)));
      break;
    }
    case Mode::ColorKeyAlpha:
      if (rgb == v.key) return;
      [[fallthrough]];
    case Mode::ConstantAlpha:
      // The two weights add up to 255, so no clamp is needed: 200 over 100 at alpha 64 gives 50 +
      // 74 = 124.
      for (int c = 0; c < 3; ++c) d[c] = BYTE(Mul(s[c], k) + Mul(d[c], 255 - k));
      break;
  }
  d[3] = 255;
}

}  // namespace

HeadlessBackend::HeadlessBackend(const Config& config)
    : m_screen(config.screen),
      m_workArea(IsRectEmpty(&config.workArea) ? RECT{0, 0, config.screen.cx, config.screen.cy} : config.workArea),
      m_desktop(config.desktop),
      m_now(config.startTime) {}

HeadlessBackend::~HeadlessBackend() {
  // The map owns the front buffers; handles returned by Presented are borrowed and end here, on a
  // resize or when the window is destroyed.
  for (auto& [h, bmp] : m_front) DeleteObject(bmp);
}

// Queued steps come first, then the automatic clock, and only then a real block. One call runs at
// most one step, so the calling loop can dispatch what it caused before the next.
void HeadlessBackend::Wait(std::optional<DWORD> timeoutMs) {
  if (!m_steps.empty()) {
    // The step leaves the queue before it runs, so a nested loop started by it takes the following
    // step and not the same one again.
    std::function<void()> step = std::move(m_steps.front());
    m_steps.pop_front();
    m_inStep = true;
    step();
    m_inStep = false;
    return;
  }
  if (m_autoAdvance && timeoutMs) {
    // The clock jumps to the deadline, for instance from 1000 to 1250 for a 250 ms wait, and the
    // caller then finds its timer due. Without a deadline the wait still blocks.
    m_now += *timeoutMs;
    return;
  }
  // Nothing can happen on this thread: only a message posted from another
  // thread (which calls Wake) ends the wait. Say so once, since a test that
  // forgot to queue its input would otherwise hang without a word.
  static bool told = false;
  if (!told) {
    told = true;
    std::fprintf(stderr, "headless: the message loop waits with no input queued and the clock stopped\n");
  }
  std::unique_lock lock(m_wakeMutex);
  // The flag remembers a Wake that came before the wait and filters spurious wakeups. Several
  // wakes merge into one, so the caller has to look at its whole queue afterwards.
  m_wakeCv.wait(lock, [this] { return m_woken; });
  m_woken = false;
}

void HeadlessBackend::Wake() {
  {
    std::lock_guard lock(m_wakeMutex);
    m_woken = true;
  }
  m_wakeCv.notify_one();
}

void HeadlessBackend::WindowDestroyed(HWND hwnd) {
  auto it = m_front.find(hwnd);
  if (it == m_front.end()) return;
  DeleteObject(it->second);
  m_front.erase(it);
}

void HeadlessBackend::Present(HWND hwnd, HRGN damage) {
  TopLevelView v = DescribeTopLevel(hwnd);
  Pixels src(v.pixels);
  if (!v.pixels) return;
  HBITMAP& front = m_front[hwnd];
  Pixels dst(front);
  if (!front || dst.width != src.width || dst.height != src.height) {
    if (front) DeleteObject(front);
    front = CreateDIBitmap32(src.width, src.height, 32);
    dst = Pixels(front);
    // A new buffer holds none of the earlier picture, so the partial damage is widened to a full
    // copy.
    damage = 0;
  }
  if (!damage) {
    CopyRect(src, dst, RECT{0, 0, src.width, src.height});
    return;
  }
  // The first call only counts the rectangles, the second fills the array.
  std::size_t n = GetRegionRects(damage, nullptr, 0);
  std::vector<RECT> rects(n);
  GetRegionRects(damage, rects.data(), n);
  for (const RECT& r : rects) CopyRect(src, dst, r);
}

HBITMAP HeadlessBackend::Presented(HWND hwnd) const {
  auto it = m_front.find(hwnd);
  return it == m_front.end() ? 0 : it->second;
}

void HeadlessBackend::SetScreen(SIZE screen, RECT workArea) {
  SIZE oldScreen = m_screen;
  RECT oldWork = m_workArea;
  m_screen = screen;
  m_workArea = IsRectEmpty(&workArea) ? RECT{0, 0, screen.cx, screen.cy} : workArea;
  // Called after the new values are stored, so that windows asking for the screen size while being
  // told see the new one.
  input::ScreenChanged(oldScreen, oldWork);
}

void HeadlessBackend::QueueStep(std::function<void()> step) { m_steps.push_back(std::move(step)); }

HBITMAP HeadlessBackend::Compose() const {
  HBITMAP screen = CreateDIBitmap32(m_screen.cx, m_screen.cy, 32);
  Pixels out(screen);
  BYTE desk[4] = {GetBValue(m_desktop), GetGValue(m_desktop), GetRValue(m_desktop), 255};
  for (int y = 0; y < out.height; ++y) {
    BYTE* row = out.Row(y);
    for (int x = 0; x < out.width; ++x) std::memcpy(row + x * 4, desk, 4);
  }
  std::vector<HWND> order = TopLevelZOrder();
  // The order runs from the topmost window down; walking it backwards lets higher windows paint
  // over lower ones.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    TopLevelView v = DescribeTopLevel(*it);
    if (!v.shown || v.mode == TopLevelView::Mode::Nothing) continue;
    Pixels src(Presented(*it));
    if (!src.bmp) continue;
    // The front buffer may lag behind a resize, so the smaller extent counts: a window at x 100,
    // now 300 wide with a 200 wide buffer, covers 100 to 300.
    RECT area{v.rect.left, v.rect.top, v.rect.left + std::min<LONG>(src.width, v.rect.Width()),
              v.rect.top + std::min<LONG>(src.height, v.rect.Height())};
    RECT bounds{0, 0, m_screen.cx, m_screen.cy};
    if (!IntersectRect(&area, &area, &bounds)) continue;
    std::vector<RECT> parts{area};
    if (v.region) {
      // The region's rectangles, moved onto the screen and cut to the window.
      parts.resize(GetRegionRects(v.region, nullptr, 0));
      GetRegionRects(v.region, parts.data(), parts.size());
      for (RECT& r : parts) {
        OffsetRect(&r, v.rect.left, v.rect.top);
        if (!IntersectRect(&r, &r, &area)) r = RECT{};
      }
    }
    for (const RECT& r : parts) {
      for (int y = r.top; y < r.bottom; ++y) {
        // Screen positions are turned back into window ones; with the window at x -50, screen
        // column 0 reads source column 50.
        const BYTE* srow = src.Row(y - v.rect.top);
        BYTE* drow = out.Row(y);
        for (int x = r.left; x < r.right; ++x) BlendPixel(srow + (x - v.rect.left) * 4, drow + x * 4, v);
      }
    }
  }
  return screen;
}

}  // namespace win
