// What reaches the screen: painting into surfaces, children composed into
// their top-level window, regions, layering, and the PNG writer.
#include "WinsysFixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace winsys_test {
namespace {

// Three different channel values, none of them 0 or 255, so swapped channels or a wrong blend over
// the desktop show up in a comparison.
constexpr COLORREF kDesktop = RGB(0x60, 0x40, 0x20);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// Turns window state into pixels: a case makes windows, calls Shoot, then reads colours with At.
// At needs a Shoot before it, since m_shot is 0 until then.
class SnapshotTest : public WinsysTest {
 protected:
  void SetUp() override {
    WinsysTest::SetUp();
    headless::Config config;
    config.screen = {200, 150};
    config.desktop = kDesktop;
    headless::Reset(config);
    // Every window paints itself in the colour kept in its user data.
    Recorder::any = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it the window would count as
      // unpainted and WM_PAINT would keep coming.
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      // The brush is made and deleted within each paint, so painting leaves no brush behind to
      // disturb the object counts taken in one of the cases.
      HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLongPtr(h, GWL_USERDATA)));
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      return 0;
    };
  }
  void TearDown() override {
    if (m_shot) DeleteObject(m_shot);
    WinsysTest::TearDown();
  }
  // Paints nothing itself: it stores the colour and marks the window dirty, and the WM_PAINT
  // handler does the rest later. It returns the handle so that creation can be nested in the call.
  static HWND Painted(HWND h, COLORREF c) {
    SetWindowLongPtr(h, GWL_USERDATA, std::intptr_t(c));
    InvalidateRect(h, nullptr, TRUE);
    return h;
  }
  // Replaces the previous picture, which the fixture owns and so must delete first. Cases call it
  // with paints still pending, and the picture includes them.
  void Shoot() {
    if (m_shot) DeleteObject(m_shot);
    m_shot = headless::Snapshot();
  }
  // Pixels lie in memory as blue, green, red, alpha, four bytes each, hence the reversed indices.
  // Nothing checks the range: x must be 0 to 199 and y 0 to 149 on this screen.
  COLORREF At(int x, int y) const {
    const BYTE* p = BitmapRow(m_shot, y) + x * 4;
    return RGB(p[2], p[1], p[0]);
  }
  // A premultiplied 32-bit bitmap filled with one pixel value, in a memory DC.
  struct Source {
    HDC dc = 0;
    HBITMAP bmp = 0;
    // The bitmap the memory DC came with, kept so that the destructor can select it back.
    HGDIOBJ old = 0;
    // The caller passes colour already scaled by alpha: red at about half opacity is b 0, g 0, r
    // 128, a 128, not r 255.
    Source(int w, int h, BYTE b, BYTE g, BYTE r, BYTE a) {
      bmp = CreateDIBitmap32(w, h, 32);
      for (int y = 0; y < h; ++y) {
        BYTE* row = BitmapRow(bmp, y);
        for (int x = 0; x < w; ++x) {
          row[x * 4 + 0] = b;
          row[x * 4 + 1] = g;
          row[x * 4 + 2] = r;
          row[x * 4 + 3] = a;
        }
      }
      dc = CreateCompatibleDC(0);
      old = SelectObject(dc, bmp);
    }
    // Writes straight into the bitmap while it is selected in the DC, so the next call that reads
    // the DC sees the change. The colour must be premultiplied here too.
    void Set(int x, int y, BYTE b, BYTE g, BYTE r, BYTE a) {
      BYTE* p = BitmapRow(bmp, y) + x * 4;
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = a;
    }
    // The order matters: a bitmap cannot be deleted while a DC has it selected, so the old one
    // goes back first.
    ~Source() {
      SelectObject(dc, old);
      DeleteDC(dc);
      DeleteObject(bmp);
    }
  };
  HBITMAP m_shot = 0;
};

TEST_F(SnapshotTest, WindowsAreComposedInZOrderOverTheDesktop) {
  Painted(Top({10, 10, 60, 60}), kRed);
  HWND front = Painted(Top({40, 40, 100, 100}), kGreen);
  Shoot();
  EXPECT_EQ(At(20, 20), kRed);
  EXPECT_EQ(At(50, 50), kGreen);
  EXPECT_EQ(At(99, 99), kGreen);
  // Right and bottom edges are exclusive: a window reaching to 100 covers pixel 99 and leaves
  // pixel 100 to the desktop.
  EXPECT_EQ(At(100, 100), kDesktop);
  EXPECT_EQ(At(5, 5), kDesktop);
  ShowWindow(front, SW_HIDE);
  Shoot();
  EXPECT_EQ(At(50, 50), kRed);
  EXPECT_EQ(At(70, 70), kDesktop);
  // The window is already hidden here, so this goes from hidden to minimized, and it must still be
  // missing from the picture.
  ShowWindow(front, SW_MINIMIZE);
  Shoot();
  EXPECT_EQ(At(70, 70), kDesktop) << "a minimized window is not drawn";
}

TEST_F(SnapshotTest, ARegionClipsAWindowAndItsInput) {
  Painted(Top({0, 0, 100, 100}), kRed);
  HWND front = Painted(Top({20, 20, 80, 80}), kGreen);
  // Keep a 20-pixel band on the left and a square on the right.
  HRGN rgn = CreateRectRgn(0, 0, 20, 60);
  // Region coordinates count from the window's corner. The window starts at (20, 20), so this
  // square covers 60 to 70 on the screen.
  HRGN square = CreateRectRgn(40, 40, 50, 50);
  CombineRgn(rgn, rgn, square, RGN_OR);
  DeleteObject(square);
  // From here on the window owns rgn, so the test does not delete it, unlike square, whose area
  // CombineRgn has copied.
  SetWindowRgn(front, rgn, TRUE);
  Shoot();
  EXPECT_EQ(At(25, 25), kGreen);
  // Screen (45, 25) is (25, 5) in the window: right of the 20-wide band and above the square, so
  // the red window behind shows.
  EXPECT_EQ(At(45, 25), kRed);
  EXPECT_EQ(At(65, 65), kGreen);
  EXPECT_EQ(At(75, 75), kRed);
  EXPECT_EQ(WindowFromPoint({45, 25}), GetWindow(front, GW_HWNDNEXT));
  // GetWindowRgn copies into a region the caller supplies, so an empty one is made first and
  // deleted afterwards.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(front, copy), COMPLEXREGION);
  DeleteObject(copy);
  // The window's own region handed back again stays in force.
  HRGN same = CreateRectRgn(0, 0, 20, 60);
  SetWindowRgn(front, same, TRUE);
  // The handle is the one the window already owns. Deleting the old region before taking the new
  // one would destroy it here.
  SetWindowRgn(front, same, TRUE);
  EXPECT_EQ(GetObjectType(same), DWORD(OBJ_REGION));
  Shoot();
  EXPECT_EQ(At(65, 65), kRed);
  SetWindowRgn(front, 0, TRUE);
  EXPECT_EQ(GetObjectType(same), 0u) << "the window deletes the region it owned";
  Shoot();
  EXPECT_EQ(At(45, 25), kGreen);
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(front, none), ERROR);
  DeleteObject(none);
}

TEST_F(SnapshotTest, PerPixelAlphaShowsTheDesktopThrough) {
  HWND w = Top({10, 10, 40, 40}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
  // Half-transparent red (premultiplied), one clear pixel and one opaque blue pixel.
  Source src(20, 10, 0, 0, 128, 128);
  src.Set(0, 0, 0, 0, 0, 0);
  src.Set(1, 0, 255, 0, 0, 255);
  POINT dst{50, 60}, from{};
  SIZE size{20, 10};
  // AC_SRC_ALPHA uses each pixel's own alpha, and 255 adds no further fading. The blended values
  // expected below are rounded down: 96 * 127 / 255 is 47.8 and counts as 47.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(w, 0, &dst, &size, src.dc, &from, 0, &blend, ULW_ALPHA));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{50, 60, 70, 70})) << "the window takes the content's place and size";
  Shoot();
  // Screen (50, 60) is source pixel (0, 0), the clear one, and (51, 60) is source pixel (1, 0),
  // the opaque blue one.
  EXPECT_EQ(At(50, 60), kDesktop);
  EXPECT_EQ(At(51, 60), kBlue);
  // 128 + 0x60 * 127 / 255 = 175, 0x40 * 127 / 255 = 31, 0x20 * 127 / 255 = 15
  EXPECT_EQ(At(55, 65), RGB(175, 31, 15));
  EXPECT_EQ(At(10, 10), kDesktop) << "nothing is left where the window was";
  // A fully transparent pixel lets the pointer through as well.
  EXPECT_FALSE(WindowFromPoint({50, 60}));
  EXPECT_EQ(WindowFromPoint({51, 60}), w);

  // Constant opacity scales the whole picture.
  blend.SourceConstantAlpha = 0;
  // Null position and size leave the window where it is. Only the opacity changes, so even the
  // opaque blue pixel vanishes, for the pointer too.
  UpdateLayeredWindow(w, 0, nullptr, nullptr, src.dc, &from, 0, &blend, ULW_ALPHA);
  Shoot();
  EXPECT_EQ(At(51, 60), kDesktop);
  EXPECT_FALSE(WindowFromPoint({51, 60}));
}

TEST_F(SnapshotTest, LayeredContentNeedsALayeredWindow) {
  HWND w = Top({10, 10, 40, 40});
  Source src(4, 4, 0, 0, 0, 255);
  SIZE size{4, 4};
  POINT from{};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(UpdateLayeredWindow(w, 0, nullptr, &size, src.dc, &from, 0, &blend, ULW_ALPHA));
  // Made layered but given nothing yet: the window shows nothing and takes no input.
  Painted(w, kRed);
  // The red paint was requested just before, but a layered window shows what it is given through
  // the layered calls, so it does not appear until the style is removed.
  SetWindowLong(w, GWL_EXSTYLE, WS_EX_LAYERED);
  Shoot();
  EXPECT_EQ(At(20, 20), kDesktop);
  EXPECT_FALSE(WindowFromPoint({20, 20}));
  // Back to normal painting.
  SetWindowLong(w, GWL_EXSTYLE, 0);
  Shoot();
  EXPECT_EQ(At(20, 20), kRed);
}

TEST_F(SnapshotTest, ColourKeyCutsTheWindowOutForEyesAndPointer) {
  const COLORREF key = RGB(0xF0, 0xF0, 0xF0);
  HWND back = Painted(Top({0, 0, 100, 100}), kRed);
  HWND panel = Painted(Top({10, 10, 90, 90}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED), kGreen);
  // The child covers (20, 20) to (40, 40) on the screen. Its pixels carry the key although the
  // attribute is set on the panel, so the key must work on the composed picture.
  HWND hole = Painted(Child(panel, {10, 10, 30, 30}), key);
  // With LWA_COLORKEY alone the 255 is not used.
  ASSERT_TRUE(SetLayeredWindowAttributes(panel, key, 255, LWA_COLORKEY));
  Shoot();
  EXPECT_EQ(At(15, 15), kGreen);
  EXPECT_EQ(At(25, 25), kRed) << "key-coloured pixels are see-through";
  EXPECT_EQ(WindowFromPoint({25, 25}), back);
  EXPECT_EQ(WindowFromPoint({15, 15}), panel);
  // The same with ULW_COLORKEY content.
  Source src(8, 8, 0xF0, 0xF0, 0xF0, 255);
  src.Set(0, 0, 255, 0, 0, 255);
  POINT from{};
  SIZE size{8, 8};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // The panel stays at (10, 10) and shrinks to 8 x 8. Its blue corner pixel lands on (10, 10), and
  // the key pixel beside it at (11, 11) shows the red window.
  UpdateLayeredWindow(panel, 0, nullptr, &size, src.dc, &from, key, &blend, ULW_COLORKEY);
  Shoot();
  EXPECT_EQ(At(10, 10), kBlue);
  EXPECT_EQ(At(11, 11), kRed);
  (void)hole;
}

TEST_F(SnapshotTest, ConstantAlphaBlendsAnOpaqueWindow) {
  Painted(Top({0, 0, 50, 50}), RGB(0, 0, 0));
  HWND w = Painted(Top({0, 0, 50, 50}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED), RGB(255, 255, 255));
  SetLayeredWindowAttributes(w, 0, 51, LWA_ALPHA);
  Shoot();
  // White at opacity 51 over black gives 255 * 51 / 255 = 51 in each channel, with no rounding
  // involved.
  EXPECT_EQ(At(10, 10), RGB(51, 51, 51));
}

TEST_F(SnapshotTest, ChildrenAreComposedIntoTheirTopLevelWithClipping) {
  HWND top = Painted(Top({0, 0, 100, 100}, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN), kBlue);
  HWND low = Painted(Child(top, {10, 10, 50, 50}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS), kRed);
  HWND high = Painted(Child(top, {30, 30, 70, 70}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS), kGreen);
  HWND shaped = Painted(Child(top, {80, 80, 100, 100}), kYellow);
  // The window takes ownership of the region, so the unnamed handle needs no delete. It covers 80
  // to 90 on the screen: (85, 85) is inside, (95, 95) outside.
  SetWindowRgn(shaped, CreateRectRgn(0, 0, 10, 10), TRUE);
  Shoot();
  EXPECT_EQ(At(5, 5), kBlue);
  EXPECT_EQ(At(15, 15), kRed);
  EXPECT_EQ(At(40, 40), kGreen) << "the upper sibling wins where they overlap";
  EXPECT_EQ(At(60, 60), kGreen);
  EXPECT_EQ(At(85, 85), kYellow);
  EXPECT_EQ(At(95, 95), kBlue) << "a child's region clips its drawing";
  // Repainting only the lower child does not draw over the upper one.
  InvalidateRect(low, nullptr, TRUE);
  Clear();
  Shoot();
  // Invalidating low alone must wake neither its parent nor high; WS_CLIPSIBLINGS then keeps its
  // red out of the overlap.
  EXPECT_EQ(Seen({WM_PAINT}), (std::vector<std::pair<HWND, UINT>>{{low, WM_PAINT}}));
  EXPECT_EQ(At(40, 40), kGreen);
  // Moving a child uncovers its parent.
  SetWindowPos(high, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  Shoot();
  // With high hidden, (60, 60) falls to the parent, while (40, 40) also lies inside low and turns
  // red.
  EXPECT_EQ(At(60, 60), kBlue);
  EXPECT_EQ(At(40, 40), kRed);
}

TEST_F(SnapshotTest, OverlappingSiblingsWithoutClippingPaintBottomFirst) {
  HWND top = Painted(Top({0, 0, 100, 100}), kBlue);
  Painted(Child(top, {10, 10, 50, 50}), kRed);
  Painted(Child(top, {30, 30, 70, 70}), kGreen);
  // Neither child has WS_CLIPSIBLINGS, so both may paint the overlap, and green wins there only if
  // the upper child paints last.
  Shoot();
  EXPECT_EQ(At(40, 40), kGreen);
  EXPECT_EQ(At(20, 20), kRed);
  // The same when the paints are done at once rather than from the queue.
  RedrawWindow(top, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Shoot();
  EXPECT_EQ(At(40, 40), kGreen);
  EXPECT_EQ(At(80, 80), kBlue);
}

TEST_F(SnapshotTest, DrawingThroughGetDcReachesTheScreenWhenTheLoopIsIdle) {
  HWND top = Painted(Top({0, 0, 100, 100}), kBlue);
  HWND child = Painted(Child(top, {20, 20, 40, 40}), kRed);
  // Lets the pending paints run first; otherwise the child's red WM_PAINT would come later and
  // cover the yellow.
  Shoot();
  HDC dc = GetDC(child);
  RECT r{0, 0, 100, 100};  // clipped to the child
  HBRUSH b = CreateSolidBrush(kYellow);
  FillRect(dc, &r, b);
  DeleteObject(b);
  ReleaseDC(child, dc);
  Shoot();
  EXPECT_EQ(At(25, 25), kYellow);
  EXPECT_EQ(At(45, 45), kBlue);
}

TEST_F(SnapshotTest, EraseFillsWithTheClassBackground) {
  WNDCLASSW cls;
  // With the default procedure the fixture's paint handler is not involved, so the yellow can come
  // only from the class brush.
  cls.lpfnWndProc = &DefWindowProcW;
  cls.className = u"Brushed";
  HBRUSH brush = CreateSolidBrush(kYellow);
  cls.hbrBackground = brush;
  RegisterClassW(cls);
  CreateWindowExW(0, u"Brushed", u"", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, 0);
  Shoot();
  EXPECT_EQ(At(10, 10), kYellow);
  UnregisterClassW(u"Brushed");
  DeleteObject(brush);
}

TEST_F(SnapshotTest, WindowsGiveBackEveryDrawingObjectTheyTook) {
  headless::Pump();
  const DWORD kinds[] = {OBJ_BITMAP, OBJ_REGION, OBJ_DC, OBJ_MEMDC, OBJ_BRUSH};
  std::vector<std::size_t> before;
  // Takes the baseline per kind after the pump has settled pending work; the end of the test
  // expects exactly the same counts.
  for (DWORD k : kinds) before.push_back(LiveGdiObjects(k));
  {
    HWND top = Painted(Top({0, 0, 100, 100}), kBlue);
    HWND child = Painted(Child(top, {10, 10, 50, 50}), kRed);
    SetWindowRgn(child, CreateRectRgn(0, 0, 20, 20), TRUE);
    SetWindowRgn(top, CreateRectRgn(0, 0, 90, 90), TRUE);
    Shoot();
    HDC dc = GetDC(child);  // held across a resize of the surface it draws on
    SetWindowPos(top, 0, 0, 0, 120, 80, SWP_NOMOVE | SWP_NOZORDER);
    Shoot();
    ReleaseDC(child, dc);
    HWND layered = Top({0, 0, 10, 10}, WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
    // Lives in the inner block, so its DC and bitmap are gone before the final count.
    Source src(10, 10, 0, 0, 0, 255);
    SIZE size{10, 10};
    POINT from{};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(layered, 0, nullptr, &size, src.dc, &from, 0, &blend, ULW_ALPHA);
    // The second identical update would leave a surplus object if the first content were not given
    // back when replaced.
    UpdateLayeredWindow(layered, 0, nullptr, &size, src.dc, &from, 0, &blend, ULW_ALPHA);
    HDC foreign = CreateCompatibleDC(0);
    EXPECT_EQ(ReleaseDC(top, foreign), 0) << "a DC the window system did not hand out is not taken";
    EXPECT_EQ(GetObjectType(foreign), DWORD(OBJ_MEMDC));
    DeleteDC(foreign);
    DestroyWindow(top);
    DestroyWindow(layered);
    DeleteObject(m_shot);
    // Cleared because the picture is deleted here, ahead of the count, and TearDown would
    // otherwise delete it again.
    m_shot = 0;
  }
  headless::Pump();
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(LiveGdiObjects(kinds[i]), before[i]) << "kind " << kinds[i];
}

TEST_F(SnapshotTest, SnapshotIsWrittenAsPng) {
  Painted(Top({0, 0, 10, 10}), kRed);
  std::string path = std::string(VORLANE_BINARY_DIR) + "/winsys_snapshot_test.png";
  ASSERT_TRUE(headless::SnapshotToPng(path));
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so all the offsets read below
  // exist.
  ASSERT_GT(bytes.size(), 33u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
  // PNG stores numbers with the high byte first: 00 00 00 C8 reads as 200.
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
  };
  // Width follows the signature (8), the chunk length (4) and the chunk type (4), hence offset 16;
  // height comes four bytes later.
  EXPECT_EQ(be32(16), 200u);
  EXPECT_EQ(be32(20), 150u);
  std::remove(path.c_str());
  // A null bitmap must be reported as a failure.
  EXPECT_FALSE(headless::WriteBitmapPng(0, path));
}

}  // namespace
}  // namespace winsys_test
