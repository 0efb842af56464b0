/*
 * Checks the layered-window makers in two ways: against a recorder that keeps styles, rectangles
 * and calls in plain members, and against the headless window system with a registered window
 * class. A recorder test presets the extended style, sets modes on the maker, applies or removes a
 * picture, then reads what was written, redrawn and sent. The recorder's update callback is static
 * and finds its object through a static pointer, so only one recorder may live at a time. The
 * window-system tests count style changes in their window procedure and read the result from the
 * system's description of the window.
 */
#include "gui/util/LayeredWindow.h"

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Object.h"
#include "platform/winsys/Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

using win::DWORD;
using win::HWND;

// One UpdateLayeredWindow call as the window system received it.
struct UpdateCall {
  HWND hwnd = 0;
  win::POINT destination;
  win::SIZE size;
  win::COLORREF key = 0;
  win::BLENDFUNCTION blend;
  DWORD flags = 0;
  win::HBITMAP selected = 0;  // the bitmap selected into the source DC during the call
};

// A window system of a few windows that records what the maker does to them.
class RecordingPlatform : public gs::LayeredWindowPlatform {
 public:
  // The update callback is a plain function without a context argument, so the constructor
  // publishes this instance for it. A second recorder alive at the same time would take over the
  // calls.
  RecordingPlatform() { s_current = this; }
  ~RecordingPlatform() override { s_current = nullptr; }

  std::map<HWND, DWORD> exStyle;
  std::map<HWND, win::RECT> rect;
  int styleWrites = 0;
  std::vector<win::UINT> redraws;
  std::vector<UpdateCall> updates;
  int windowDcs = 0;  // taken and not released
  int memoryDcs = 0;  // created and not deleted
  // False makes GetUserProcAddress return null, as on a system that lacks the layered update call.
  bool hasEntryPoint = true;

  // operator[] inserts 0 for a window not seen before, so a test that presets no style starts from
  // a plain window.
  win::LONG GetWindowLong(HWND hwnd, int index) override {
    EXPECT_EQ(index, win::GWL_EXSTYLE);
    return win::LONG(exStyle[hwnd]);
  }
  // Returns the previous style, as the system call does. The counter also rises when the value
  // stays the same, so a needless write is noticed.
  win::LONG SetWindowLong(HWND hwnd, int index, win::LONG value) override {
    EXPECT_EQ(index, win::GWL_EXSTYLE);
    ++styleWrites;
    return win::LONG(std::exchange(exStyle[hwnd], DWORD(value)));
  }
  // A null rectangle and a null region mean the whole window, which leaves only the flags to
  // record.
  win::BOOL RedrawWindow(HWND, const win::RECT* r, win::HRGN rgn, win::UINT flags) override {
    EXPECT_EQ(r, nullptr);
    EXPECT_FALSE(rgn);
    redraws.push_back(flags);
    return win::TRUE;
  }
  win::BOOL GetWindowRect(HWND hwnd, win::RECT* out) override {
    *out = rect[hwnd];
    return win::TRUE;
  }
  // The DC handed out is a memory DC made directly through win::, not through the member below, so
  // memoryDcs stays untouched. That is why ReleaseDC has to delete it.
  win::HDC GetDC(HWND) override {
    ++windowDcs;
    return win::CreateCompatibleDC(0);
  }
  int ReleaseDC(HWND, win::HDC dc) override {
    --windowDcs;
    return win::DeleteDC(dc);
  }
  win::HDC CreateCompatibleDC(win::HDC dc) override {
    ++memoryDcs;
    return win::CreateCompatibleDC(dc);
  }
  win::BOOL DeleteDC(win::HDC dc) override {
    --memoryDcs;
    return win::DeleteDC(dc);
  }
  // What went into a DC and what it pushed out, so a test can check that the pushed-out object is
  // put back later.
  struct Selection {
    win::HDC dc;
    win::HGDIOBJ object;
    win::HGDIOBJ replaced;
  };
  std::vector<Selection> selections;
  // The selection is really carried out, not just noted, because RecordUpdate asks the DC for its
  // current bitmap.
  win::HGDIOBJ SelectObject(win::HDC dc, win::HGDIOBJ obj) override {
    const win::HGDIOBJ replaced = win::SelectObject(dc, obj);
    selections.push_back({dc, obj, replaced});
    return replaced;
  }
  // Knows a single name. The function travels as void*, so the compiler can't check that
  // RecordUpdate's signature matches the type the maker casts it back to; the two must be kept in
  // step by hand.
  void* GetUserProcAddress(const char* name) override {
    if (!hasEntryPoint || std::strcmp(name, "UpdateLayeredWindow") != 0) return nullptr;
    return reinterpret_cast<void*>(&RecordUpdate);
  }

 private:
  // Copies the values behind the pointers, since they need not outlive the call, and reads the
  // selected bitmap now because the maker puts the DC's old one back afterwards. The destination,
  // size, source position and blend pointers must not be null.
  static win::BOOL RecordUpdate(HWND hwnd, win::HDC, const win::POINT* dst, const win::SIZE* size, win::HDC src,
                                const win::POINT* srcPos, win::COLORREF key, const win::BLENDFUNCTION* blend,
                                DWORD flags) {
    EXPECT_EQ(*srcPos, (win::POINT{0, 0}));
    s_current->updates.push_back(
        UpdateCall{hwnd, *dst, *size, key, *blend, flags, win::HBITMAP(win::GetCurrentObject(src, win::OBJ_BITMAP))});
    return win::TRUE;
  }
  static RecordingPlatform* s_current;
};
RecordingPlatform* RecordingPlatform::s_current = nullptr;

// A bitmap object the test maker understands.
struct TestBitmap : vcl::TObject {
  // A negative width gives an object with a null handle, which is how the decision table builds
  // its empty picture.
  TestBitmap(int w, int h, int bits) : handle(w >= 0 ? win::CreateDIBitmap32(w, h, bits) : 0) {}
  ~TestBitmap() override {
    if (handle) win::DeleteObject(handle);
  }
  win::HBITMAP handle;
};

class TestMaker : public gs::PerPixelLayeredWindowBase {
 public:
  using PerPixelLayeredWindowBase::PerPixelLayeredWindowBase;
  // The cast is unchecked, so tests with this maker may pass nothing but a TestBitmap.
  win::HBITMAP GetBitmapHandle(vcl::TObject* bitmap) override { return static_cast<TestBitmap*>(bitmap)->handle; }
};

// Only a key into the recorder's maps; no window has to exist behind it.
constexpr HWND kWindow(7);
constexpr DWORD kLayered = win::WS_EX_LAYERED;
constexpr DWORD kTransparent = win::WS_EX_TRANSPARENT;
constexpr DWORD kTool = win::WS_EX_TOOLWINDOW;
// Works as a marker because ULW_ALPHA and ULW_COLORKEY are both non-zero.
constexpr DWORD kNoUpdate = 0;

// The tables fill this by position, so the order of the fields matters: {false, true, true, false}
// means per-pixel alpha and colour key.
struct Modes {
  bool constantAlpha = false;
  bool perPixel = false;
  bool colorKey = false;
  bool clickThrough = false;
};

// Stores the opacity 0x40 and the key even when their modes are off. The per-pixel and key cases
// still expect opacity 255, which shows that a stored value has no effect until its mode is
// enabled.
void SetModes(TestMaker& maker, const Modes& m) {
  maker.SetConstantAlphaEnabled(m.constantAlpha);
  maker.SetConstantAlpha(0x40);
  maker.SetPerPixelAlphaEnabled(m.perPixel);
  maker.SetColorKeyEnabled(m.colorKey);
  maker.SetColorKey(win::RGB(1, 2, 3));
  maker.SetClickThrough(m.clickThrough);
}

// The rows fix an order of precedence: constant opacity first, then per-pixel alpha if the bitmap
// has 32 bits, then the colour key. If none applies, the layered style is removed and
// click-through alone decides the transparent style. For example, per-pixel plus key with a 24-bit
// bitmap skips the second step and ends in ULW_COLORKEY with opacity 255.
TEST(LayeredWindow, DecisionTable) {
  struct Case {
    const char* name;
    Modes modes;
    int bits;  // bits per pixel of the applied bitmap; -1: a bitmap without a handle
    DWORD styleBefore;
    DWORD styleAfter;
    DWORD ulwFlags;  // kNoUpdate when no update may happen
    win::BYTE constantAlpha;
    // 1 only in rows that end without layering and change the style on the way; a layered window
    // gets its picture from the update instead.
    int redraws;
  };
  // clang-format off
  const Case cases[] = {
      {"constant opacity with a 24-bit bitmap", {true, false, false, false}, 24, kTool, kTool | kLayered,
       win::ULW_ALPHA, 0x40, 0},
      {"constant opacity wins over per-pixel and key", {true, true, true, false}, 32, 0, kLayered, win::ULW_ALPHA,
       0x40, 0},
      {"usable per-pixel alpha", {false, true, true, false}, 32, 0, kLayered, win::ULW_ALPHA, 255, 0},
      {"per-pixel with a 24-bit bitmap falls to the key", {false, true, true, false}, 24, 0, kLayered,
       win::ULW_COLORKEY, 255, 0},
      {"32-bit bitmap without per-pixel mode: key", {false, false, true, false}, 32, 0, kLayered,
       win::ULW_COLORKEY, 255, 0},
      {"key with click-through", {false, false, true, true}, 24, kTool, kTool | kLayered | kTransparent,
       win::ULW_COLORKEY, 255, 0},
      {"per-pixel with a 24-bit bitmap and no key: not layered", {false, true, false, false}, 24,
       kTool | kLayered, kTool, kNoUpdate, 0, 1},
      {"nothing on, window already plain: nothing written", {false, false, false, false}, 32, kTool, kTool,
       kNoUpdate, 0, 0},
      {"fall-through keeps click-through", {false, false, false, true}, 32, kLayered | kTransparent, kTransparent,
       kNoUpdate, 0, 1},
      {"fall-through sets click-through", {false, false, false, true}, 32, 0, kTransparent, kNoUpdate, 0, 1},
      {"fall-through with click-through already right", {false, false, false, true}, 32, kTool | kTransparent,
       kTool | kTransparent, kNoUpdate, 0, 0},
      {"empty bitmap: layered, 0 x 0 update", {true, false, false, false}, -1, 0, kLayered, win::ULW_ALPHA, 0x40,
       0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPlatform platform;
    platform.exStyle[kWindow] = c.styleBefore;
    // The window is 30 x 20 and the bitmap 40 x 25, so the checks below can tell that the position
    // comes from the window and the size from the bitmap.
    platform.rect[kWindow] = {100, 50, 130, 70};
    TestMaker maker(platform);
    SetModes(maker, c.modes);
    TestBitmap bitmap(c.bits < 0 ? -1 : 40, 25, c.bits < 0 ? 32 : c.bits);

    maker.ApplyBitmap(kWindow, &bitmap);

    EXPECT_EQ(platform.exStyle[kWindow], c.styleAfter);
    // Two style bits that change together still take one write, as in the row that adds both
    // kLayered and kTransparent.
    EXPECT_EQ(platform.styleWrites, c.styleBefore == c.styleAfter ? 0 : 1);
    // Compares with a list of c.redraws equal flag words, so one check covers both the number of
    // redraws and their flags; a count of 0 means an empty list.
    EXPECT_EQ(platform.redraws, std::vector<win::UINT>(std::size_t(c.redraws), 0x0485u));
    if (c.ulwFlags == kNoUpdate) {
      EXPECT_TRUE(platform.updates.empty());
      continue;
    }
    // Has to be an ASSERT because the next line reads the first element. A failure ends the whole
    // test, not just this case.
    ASSERT_EQ(platform.updates.size(), 1u);
    const UpdateCall& u = platform.updates[0];
    EXPECT_EQ(u.hwnd, kWindow);
    EXPECT_EQ(u.flags, c.ulwFlags);
    // The key is passed in every update, also under ULW_ALPHA; the flags alone say whether it
    // counts.
    EXPECT_EQ(u.key, win::RGB(1, 2, 3));
    EXPECT_EQ(u.blend.BlendOp, win::AC_SRC_OVER);
    EXPECT_EQ(u.blend.BlendFlags, 0);
    EXPECT_EQ(u.blend.SourceConstantAlpha, c.constantAlpha);
    EXPECT_EQ(u.blend.AlphaFormat, win::AC_SRC_ALPHA);
    EXPECT_EQ(u.destination, (win::POINT{100, 50}));  // the window stays where it is
    EXPECT_EQ(u.size, (c.bits < 0 ? win::SIZE{0, 0} : win::SIZE{40, 25}));
    // Without a handle there is no picture to compare with, so what the DC holds in that case is
    // left open.
    if (bitmap.handle) {
      EXPECT_EQ(u.selected, bitmap.handle);
    }
    EXPECT_EQ(platform.windowDcs, 0);
    EXPECT_EQ(platform.memoryDcs, 0);
  }
}

// The second apply finds the layered style in place and writes none, yet it still sends its
// picture.
TEST(LayeredWindow, StyleIsWrittenOnlyOnChangeButEveryApplyUpdates) {
  RecordingPlatform platform;
  platform.exStyle[kWindow] = kTool;
  TestMaker maker(platform);
  maker.SetPerPixelAlphaEnabled(true);
  TestBitmap bitmap(8, 8, 32);
  maker.ApplyBitmap(kWindow, &bitmap);
  maker.ApplyBitmap(kWindow, &bitmap);
  EXPECT_EQ(platform.styleWrites, 1);
  EXPECT_EQ(platform.updates.size(), 2u);
  // Until a key is set, every update passes 0xFFFFFFFF as the key.
  for (const UpdateCall& u : platform.updates) EXPECT_EQ(u.key, 0xFFFFFFFFu);
  // Each update selects the picture into its memory DC and puts the DC's own
  // bitmap back before the DC is deleted.
  ASSERT_EQ(platform.selections.size(), 4u);
  // Selections come in pairs, one pair per update: entries 0 and 2 put the picture in, entries 1
  // and 3 put back what it replaced in the same DC.
  for (std::size_t i = 0; i < 4; i += 2) {
    EXPECT_EQ(platform.selections[i].object, bitmap.handle);
    EXPECT_EQ(platform.selections[i + 1].dc, platform.selections[i].dc);
    EXPECT_EQ(platform.selections[i + 1].object, platform.selections[i].replaced);
    EXPECT_TRUE(platform.selections[i].replaced);
  }
}

// Unlike the fall-through in ApplyBitmap, removal ignores the click-through mode: the third row
// starts with kTransparent and the mode on, and still ends at 0.
TEST(LayeredWindow, RemoveLayeringClearsBothStylesAndRedrawsOnlyOnChange) {
  struct Case {
    const char* name;
    DWORD before;
    bool clickThroughMode;
    DWORD after;
    int writes;
  };
  const Case cases[] = {
      {"plain window", kTool, false, kTool, 0},
      {"layered and transparent", kTool | kLayered | kTransparent, true, kTool, 1},
      {"transparent only, click-through mode on", kTransparent, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingPlatform platform;
    platform.exStyle[kWindow] = c.before;
    TestMaker maker(platform);
    maker.SetClickThrough(c.clickThroughMode);
    maker.RemoveLayering(kWindow);
    EXPECT_EQ(platform.exStyle[kWindow], c.after);
    EXPECT_EQ(platform.styleWrites, c.writes);
    // Writes and redraws share one expected count, since a redraw goes with each style change and
    // with nothing else.
    EXPECT_EQ(platform.redraws, std::vector<win::UINT>(std::size_t(c.writes), 0x0485u));
    EXPECT_TRUE(platform.updates.empty());
  }
}

// The style is set independently of the entry point, so the window ends up layered although no
// update reaches it. Any DC taken before the lookup fails must still be given back.
TEST(LayeredWindow, WithoutTheEntryPointStylesAreSetButNothingIsShown) {
  RecordingPlatform platform;
  platform.hasEntryPoint = false;
  TestMaker maker(platform);
  maker.SetColorKeyEnabled(true);
  TestBitmap bitmap(4, 4, 24);
  maker.ApplyBitmap(kWindow, &bitmap);
  EXPECT_EQ(platform.exStyle[kWindow], kLayered);
  EXPECT_TRUE(platform.updates.empty());
  EXPECT_EQ(platform.windowDcs, 0);
  EXPECT_EQ(platform.memoryDcs, 0);
}

// The first half pins the defaults of a new maker. The setters name no window, so changing all
// modes must leave the recorder untouched.
TEST(LayeredWindow, SettingsAreStoredWithoutSideEffects) {
  RecordingPlatform platform;
  TestMaker maker(platform);
  EXPECT_EQ(maker.GetColorKey(), 0xFFFFFFFFu);
  EXPECT_FALSE(maker.IsColorKeyEnabled());
  EXPECT_FALSE(maker.IsClickThrough());
  EXPECT_FALSE(maker.IsConstantAlphaEnabled());
  EXPECT_EQ(maker.GetConstantAlpha(), 255);
  EXPECT_FALSE(maker.IsPerPixelAlphaEnabled());
  SetModes(maker, {true, true, true, true});
  EXPECT_EQ(maker.GetColorKey(), win::RGB(1, 2, 3));
  EXPECT_TRUE(maker.IsColorKeyEnabled() && maker.IsClickThrough() && maker.IsConstantAlphaEnabled() &&
              maker.IsPerPixelAlphaEnabled());
  EXPECT_EQ(maker.GetConstantAlpha(), 0x40);
  EXPECT_EQ(platform.styleWrites, 0);
  EXPECT_TRUE(platform.updates.empty());
}

// ---- on the window system --------------------------------------------------------

int g_exStyleChanges = 0;

// For WM_STYLECHANGED the wParam tells which style set changed, so changes of the ordinary style
// are not counted. Everything goes on to the default procedure.
win::LRESULT CountingProc(HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  if (msg == win::WM_STYLECHANGED && wp == win::WPARAM(win::GWL_EXSTYLE)) ++g_exStyleChanges;
  return win::DefWindowProcW(hwnd, msg, wp, lp);
}

class LayeredWindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Reset();
    win::WNDCLASSW cls;
    cls.lpfnWndProc = &CountingProc;
    cls.className = u"LayeredTest";
    win::RegisterClassW(cls);
    // Zeroed before the window is created, so the exact counts in the tests also require that
    // creation reports no extended style change.
    g_exStyleChanges = 0;
    window = win::CreateWindowExW(kTool, u"LayeredTest", u"", win::WS_POPUP | win::WS_VISIBLE, 100, 50, 30, 20, 0);
  }
  void TearDown() override { win::headless::Reset(); }
  HWND window = 0;
};

TEST_F(LayeredWindowSystemTest, ShowsThePremultipliedBitmapWhereTheWindowIs) {
  vcl::TBitmap bitmap(40, 25);
  bitmap.SetPixelFormat(vcl::pf32bit);
  auto* px = static_cast<std::uint32_t*>(bitmap.ScanLine(3));
  // Premultiplied means that no colour byte exceeds the alpha 0x80; the unscaled colour would be
  // about twice 0x40, 0x20 and 0x10.
  px[5] = 0x80402010;  // premultiplied, half transparent
  gs::TPerPixelLayeredWindowMaker maker;
  maker.SetPerPixelAlphaEnabled(true);
  // Taken once the bitmap and the maker exist, so a difference later can only come from the two
  // applies. Window and memory DCs are counted together.
  const std::size_t dcs = win::LiveGdiObjects(win::OBJ_DC) + win::LiveGdiObjects(win::OBJ_MEMDC);

  maker.ApplyBitmap(window, &bitmap);
  maker.ApplyBitmap(window, &bitmap);

  EXPECT_EQ(g_exStyleChanges, 1);
  EXPECT_EQ(DWORD(win::GetWindowLong(window, win::GWL_EXSTYLE)), kTool | kLayered);
  EXPECT_EQ(win::LiveGdiObjects(win::OBJ_DC) + win::LiveGdiObjects(win::OBJ_MEMDC), dcs);
  const win::TopLevelView view = win::DescribeTopLevel(window);
  EXPECT_EQ(view.mode, win::TopLevelView::Mode::PerPixelAlpha);
  EXPECT_EQ(view.constantAlpha, 255);
  // The corner stays at 100, 50 and the bitmap sets the size: 100 + 40 = 140 and 50 + 25 = 75,
  // where the window used to end at 130 and 70.
  EXPECT_EQ(view.rect, (win::RECT{100, 50, 140, 75}));
  ASSERT_TRUE(view.pixels);
  // The word must arrive unchanged; multiplying by alpha a second time would darken it.
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(win::BitmapRow(view.pixels, 3))[5], 0x80402010u);

  // Only the first removal changes the style, so the count goes from 1 to 2 and not to 3.
  maker.RemoveLayering(window);
  maker.RemoveLayering(window);
  EXPECT_EQ(g_exStyleChanges, 2);
  EXPECT_EQ(DWORD(win::GetWindowLong(window, win::GWL_EXSTYLE)), kTool);
  EXPECT_EQ(win::DescribeTopLevel(window).mode, win::TopLevelView::Mode::Opaque);
}

// The control has no window handle until the overload asks for one. Its 30 x 30 bounds then give
// way to the 12 x 9 bitmap, so the right and bottom edges are 5 + 12 = 17 and 6 + 9 = 15.
TEST_F(LayeredWindowSystemTest, ControlOverloadsCreateTheWindow) {
  vcl::TBitmap bitmap(12, 9);
  gs::TPerPixelLayeredWindowMaker maker;
  maker.SetColorKeyEnabled(true);
  maker.SetColorKey(win::RGB(0, 255, 0));
  vcl::TWinControl* control = new vcl::TCustomControl(nullptr);
  control->SetBounds(5, 6, 30, 30);
  EXPECT_FALSE(control->HandleAllocated());
  maker.ApplyBitmap(control, &bitmap);
  ASSERT_TRUE(control->HandleAllocated());
  const win::TopLevelView view = win::DescribeTopLevel(control->Handle());
  EXPECT_EQ(view.mode, win::TopLevelView::Mode::ColorKey);
  EXPECT_EQ(view.key, win::RGB(0, 255, 0));
  EXPECT_EQ(view.rect, (win::RECT{5, 6, 17, 15}));
  maker.RemoveLayering(control);
  EXPECT_FALSE(win::GetWindowLong(control->Handle(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
  control->Free();
}

// The argument is any TObject, so the maker must check its type: a TestBitmap has a valid handle
// of its own and still yields none, as does null.
TEST(TPerPixelLayeredWindowMaker, TakesTheHandleOfFrameworkBitmapsOnly) {
  gs::TPerPixelLayeredWindowMaker maker;
  vcl::TBitmap bitmap(3, 3);
  TestBitmap other(3, 3, 32);
  EXPECT_EQ(maker.GetBitmapHandle(&bitmap), bitmap.Handle());
  EXPECT_FALSE(maker.GetBitmapHandle(&other));
  EXPECT_FALSE(maker.GetBitmapHandle(nullptr));
}

}  // namespace
