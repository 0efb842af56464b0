// Window records: creation, destruction order, relations, styles, lookup.
#include "WinsysFixture.h"

#include "platform/winsys/RawCallbacks.h"

namespace winsys_test {
namespace {

TEST_F(WinsysTest, CreationSendsNcCreateCreateSizeMoveAndHandsOverTheParameter) {
  int param = 7;
  void* seenParam = nullptr;
  Recorder::any = [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    // In WM_CREATE lp points to the creation record; for other messages it means something else,
    // so the cast waits for the test.
    if (m == WM_CREATE) seenParam = reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams;
    return std::nullopt;
  };
  HWND h = CreateWindowExW(0, u"Rec", u"A", WS_POPUP, 10, 20, 30, 40, 0, &param);
  ASSERT_TRUE(h);
  // Compares addresses: the pointer itself must arrive, not a copy of the 7.
  EXPECT_EQ(seenParam, &param);
  auto seen = Seen({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE});
  ASSERT_EQ(seen.size(), 4u);
  // Only the first two places are checked. WM_SIZE and WM_MOVE may come in either order, but the
  // total of four leaves room for just one of each.
  EXPECT_EQ(seen[0].second, WM_NCCREATE);
  EXPECT_EQ(seen[1].second, WM_CREATE);
  EXPECT_EQ(Of(WM_SIZE)[0].lp, MAKELPARAM(30, 40));
  EXPECT_EQ(Of(WM_MOVE)[0].lp, MAKELPARAM(10, 20));
  EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(WinsysTest, CreationRefusedByWmCreateOrUnknownClassGivesNoWindow) {
  Recorder::any = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Returning -1 from WM_CREATE refuses the window. Creation then yields a null handle, and the
    // half-made window must also leave the z-order.
    if (m == WM_CREATE) return -1;
    return std::nullopt;
  };
  EXPECT_FALSE(Top({0, 0, 10, 10}));
  EXPECT_TRUE(TopLevelZOrder().empty());
  // Removes the refusing handler, so the next two failures have causes of their own: an unknown
  // class and a missing parent.
  Recorder::any = nullptr;
  EXPECT_FALSE(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, 0));
  EXPECT_FALSE(CreateWindowExW(0, u"Rec", u"", WS_CHILD, 0, 0, 1, 1, 0)) << "a child needs a parent";
}

TEST_F(WinsysTest, DestroyingAnOwnerDestroysOwnedWindowsFirstEachExactlyOnce) {
  HWND a = Top({0, 0, 100, 100});
  HWND b = Top({0, 0, 50, 50}, WS_POPUP | WS_VISIBLE, 0, a);
  // Builds a chain, a owning b and b owning c, so destroying a has to work through two levels of
  // ownership as well as its child.
  HWND c = Top({0, 0, 20, 20}, WS_POPUP | WS_VISIBLE, 0, b);
  HWND child = Child(a, {1, 1, 5, 5});
  HWND other = Top({200, 0, 300, 100});
  // A procedure that tries to destroy again while destruction runs.
  Recorder::handlers[b] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY) {
      // When b hears WM_DESTROY, c is already gone, while b and a are still being destroyed. All
      // three calls must be refused, or some window would hear its end twice.
      EXPECT_FALSE(DestroyWindow(c));
      EXPECT_FALSE(DestroyWindow(a));
      EXPECT_FALSE(DestroyWindow(b));
    }
    return std::nullopt;
  };
  Clear();
  EXPECT_TRUE(DestroyWindow(a));
  std::vector<HWND> destroyed, ncDestroyed;
  for (const Rec& r : Recorder::log) {
    if (r.msg == WM_DESTROY) destroyed.push_back(r.hwnd);
    if (r.msg == WM_NCDESTROY) ncDestroyed.push_back(r.hwnd);
  }
  // Owned windows go first, deepest first. Within a, WM_DESTROY reaches the parent before the
  // child, but WM_NCDESTROY, checked next, reaches the child before the parent.
  EXPECT_EQ(destroyed, (std::vector<HWND>{c, b, a, child}));
  EXPECT_EQ(ncDestroyed, (std::vector<HWND>{c, b, child, a}));
  for (HWND h : {a, b, c, child}) EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(IsWindow(other));
  EXPECT_EQ(TopLevelZOrder(), std::vector<HWND>{other});
}

TEST_F(WinsysTest, PopupChildStyleMakesAnOwnedTopLevelWindow) {
  HWND owner = Top({0, 0, 100, 100});
  HWND inner = Child(owner, {0, 0, 10, 10});
  // WS_POPUP | WS_CHILD with a child as "parent": owned by that child's top-level window.
  HWND mask = CreateWindowExW(WS_EX_TOOLWINDOW, u"Rec", u"", WS_POPUP | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 5,
                              6, 50, 60, inner);
  ASSERT_TRUE(mask);
  // The handle passed was inner, but a child cannot own a window, so ownership climbs to its
  // top-level window.
  EXPECT_EQ(GetWindow(mask, GW_OWNER), owner);
  EXPECT_EQ(GetParent(mask), owner);
  // GetParent answers with the owner for an owned popup, while GA_PARENT looks at real parents
  // alone, and a top-level window has none.
  EXPECT_FALSE(GetAncestor(mask, GA_PARENT));
  EXPECT_EQ(GetParent(inner), owner);
  EXPECT_TRUE(IsChild(owner, inner));
  EXPECT_FALSE(IsChild(owner, mask));
  RECT r;
  GetWindowRect(mask, &r);
  EXPECT_EQ(r, (RECT{5, 6, 55, 66})) << "top-level rectangles are screen coordinates";
  auto order = TopLevelZOrder();
  EXPECT_EQ(order.size(), 2u);
}

TEST_F(WinsysTest, ChildRectanglesAreRelativeToTheParentAndReportedOnTheScreen) {
  HWND top = Top({100, 200, 400, 400});
  HWND mid = Child(top, {10, 20, 110, 120});
  HWND leaf = Child(mid, {5, 6, 15, 16});
  RECT r;
  ASSERT_TRUE(GetWindowRect(leaf, &r));
  // The offsets add up through the tree: 100 + 10 + 5 = 115 across and 200 + 20 + 6 = 226 down.
  EXPECT_EQ(r, (RECT{115, 226, 125, 236}));
  GetClientRect(leaf, &r);
  EXPECT_EQ(r, (RECT{0, 0, 10, 10}));
  POINT p{1, 2};
  ClientToScreen(leaf, &p);
  EXPECT_EQ(p, (POINT{116, 228}));
  ScreenToClient(mid, &p);
  // The point was (116, 228) on the screen, and mid starts at (110, 220), which leaves (6, 8).
  EXPECT_EQ(p, (POINT{6, 8}));
}

TEST_F(WinsysTest, StyleWritesReturnThePreviousValueAndKeepWhatOnlyOtherCallsMayChange) {
  // One style write: the window starts with initial, written is passed to SetWindowLong, and
  // expected is what must be read back.
  struct Case {
    int index;
    DWORD initial;
    DWORD written;
    DWORD expected;
  };
  const Case cases[] = {
      {GWL_EXSTYLE, 0, WS_EX_LAYERED | WS_EX_TRANSPARENT, WS_EX_LAYERED | WS_EX_TRANSPARENT},
      {GWL_EXSTYLE, WS_EX_TOOLWINDOW | WS_EX_LAYERED, WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW},
      // Topmost is a z-order property: a style write neither sets nor clears it.
      {GWL_EXSTYLE, 0, WS_EX_TOPMOST, 0},
      {GWL_STYLE, WS_POPUP, WS_POPUP | WS_CLIPCHILDREN, WS_POPUP | WS_CLIPCHILDREN},
      // Whether a window is a child is fixed when it is made.
      {GWL_STYLE, WS_POPUP, WS_CHILD, WS_POPUP},
  };
  for (const Case& c : cases) {
    // Each case exercises one of the two style words; the other gets a plain start, WS_POPUP for
    // the style and 0 for the extended style.
    DWORD style = c.index == GWL_STYLE ? c.initial : WS_POPUP;
    DWORD ex = c.index == GWL_EXSTYLE ? c.initial : 0;
    HWND h = CreateWindowExW(ex, u"Rec", u"", style, 0, 0, 10, 10, 0);
    ASSERT_TRUE(h);
    Clear();
    // The call returns the value from before the write, even in the cases where the written bits
    // are not kept.
    EXPECT_EQ(DWORD(SetWindowLong(h, c.index, LONG(c.written))), c.initial);
    EXPECT_EQ(DWORD(GetWindowLong(h, c.index)), c.expected) << "index " << c.index << " write " << c.written;
    auto seen = Seen({WM_STYLECHANGING, WM_STYLECHANGED});
    // Both messages are sent even when the write ends up changing nothing, as with WS_EX_TOPMOST.
    EXPECT_EQ(seen.size(), 2u);
    DestroyWindow(h);
  }
}

TEST_F(WinsysTest, StyleChangingHandlerMayAmendTheNewStyle) {
  HWND h = Top({0, 0, 10, 10}, WS_POPUP, WS_EX_TOOLWINDOW);
  Recorder::handlers[h] = [](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    // The index arrives in wp, so a write to the ordinary style passes through unamended.
    if (m == WM_STYLECHANGING && int(wp) == GWL_EXSTYLE)
      reinterpret_cast<STYLESTRUCT*>(lp)->styleNew |= WS_EX_APPWINDOW;
    return std::nullopt;
  };
  SetWindowLong(h, GWL_EXSTYLE, WS_EX_LAYERED);
  // The write replaces the whole word, so WS_EX_TOOLWINDOW from creation is gone; WS_EX_APPWINDOW
  // is there only because the handler added it.
  EXPECT_EQ(DWORD(GetWindowLong(h, GWL_EXSTYLE)), DWORD(WS_EX_LAYERED | WS_EX_APPWINDOW));
}

// Answers one message itself and passes the rest on. WM_NULL with lp 0 is its set-up call,
// carrying the replaced procedure's address in wp. It must come before any message that needs
// chaining, because previous is null until then.
LRESULT Swallower(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  static WNDPROC previous = nullptr;
  if (m == WM_NULL && lp == 0) {
    previous = reinterpret_cast<WNDPROC>(wp);
    return 0;
  }
  if (m == WM_USER + 5) return 55;
  return CallWindowProc(previous, h, m, wp, lp);
}

TEST_F(WinsysTest, SubclassingThroughTheWindowProcedureSlot) {
  HWND h = Top({0, 0, 10, 10});
  auto old = SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<std::intptr_t>(&Swallower));
  EXPECT_EQ(old, reinterpret_cast<std::intptr_t>(&Recorder::Proc));
  // Hands the old procedure to the subclass. The log is cleared afterwards, so only the two test
  // messages can show up in it.
  SendMessageW(h, WM_NULL, WPARAM(old), 0);
  Clear();
  EXPECT_EQ(SendMessageW(h, WM_USER + 5, 0, 0), 55);
  SendMessageW(h, WM_USER + 6, 0, 0);
  auto seen = Seen({WM_USER + 5, WM_USER + 6});
  ASSERT_EQ(seen.size(), 1u) << "the subclass answered the first message itself";
  EXPECT_EQ(seen[0].second, WM_USER + 6u);
  EXPECT_EQ(GetWindowLongPtr(h, GWL_WNDPROC), reinterpret_cast<std::intptr_t>(&Swallower));
}

// Procedures written against the C interface take the window as its raw id
// (RawCallbacks.h): the window system calls each kind with its own signature,
// also when an address read from GWL_WNDPROC comes back through the other
// interface.
std::vector<std::pair<std::uint32_t, UINT>> g_rawSeen;
// The procedure that the installed subclass replaced. RawSubclass and TypedSubclass share it, so
// only one of them may be in place at a time: the test takes TypedSubclass off before it stores
// the next address.
std::intptr_t g_rawPrevious = 0;

// Logs the raw id with every message and answers only WM_USER + 1; the default procedure gets the
// rest.
LRESULT RawProc(std::uint32_t h, UINT m, WPARAM wp, LPARAM lp) {
  g_rawSeen.emplace_back(h, m);
  return m == WM_USER + 1 ? 11 : DefWindowProcW(HWND(h), m, wp, lp);
}

// A C subclass of a C++ window, chaining to the procedure it replaced.
LRESULT RawSubclass(std::uint32_t h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 2) return 22;
  // The cast names the C signature, but in the test the address belongs to the C++ Recorder::Proc.
  // The callee has to recognise the address and call it with its real signature.
  return detail::CallRawWindowProc(reinterpret_cast<detail::RawWndProc>(g_rawPrevious), HWND(h), m, wp, lp);
}

// A C++ subclass of a C window, chaining the same way.
LRESULT TypedSubclass(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 3) return 33;
  // The mirror image: the address is cast to the C++ type although it belongs to RawProc.
  return CallWindowProc(reinterpret_cast<WNDPROC>(g_rawPrevious), h, m, wp, lp);
}

TEST_F(WinsysTest, CProceduresGetRawIdsAndChainWithCxxProceduresEitherWay) {
  g_rawSeen.clear();
  ASSERT_TRUE(detail::RegisterRawClass(u"RawRec", &RawProc, 0));
  EXPECT_FALSE(detail::RegisterRawClass(u"RawRec", &RawProc, 0)) << "a class is registered once";
  HWND c = CreateWindowExW(0, u"RawRec", u"", WS_POPUP, 0, 0, 10, 10, 0);
  ASSERT_TRUE(c);
  EXPECT_EQ(SendMessageW(c, WM_USER + 1, 0, 0), 11);
  ASSERT_FALSE(g_rawSeen.empty());
  // The C procedure must receive the same number that the C++ handle returns from Id().
  EXPECT_EQ(g_rawSeen.back(), (std::pair<std::uint32_t, UINT>{c.Id(), WM_USER + 1}));

  // C++ subclasses the C window: the old value is the C procedure's address,
  // and CallWindowProc calls it as the C procedure it is.
  g_rawPrevious = SetWindowLongPtr(c, GWL_WNDPROC, reinterpret_cast<std::intptr_t>(&TypedSubclass));
  EXPECT_EQ(g_rawPrevious, reinterpret_cast<std::intptr_t>(&RawProc));
  EXPECT_EQ(SendMessageW(c, WM_USER + 3, 0, 0), 33);
  // TypedSubclass does not know this message, so the 11 shows that the chain reached RawProc, and
  // the log entry that the id arrived intact.
  EXPECT_EQ(SendMessageW(c, WM_USER + 1, 0, 0), 11);
  EXPECT_EQ(g_rawSeen.back(), (std::pair<std::uint32_t, UINT>{c.Id(), WM_USER + 1}));
  // Putting the address back through the C++ interface restores the C procedure.
  SetWindowLongPtr(c, GWL_WNDPROC, g_rawPrevious);
  // RawProc passes this message to the default procedure, which gives 0; a 33 would mean
  // TypedSubclass was still installed.
  EXPECT_EQ(SendMessageW(c, WM_USER + 3, 0, 0), 0) << "the C procedure answers again";

  // C subclasses a C++ window: the old value is the C++ procedure's address.
  HWND t = Top({0, 0, 10, 10});
  g_rawPrevious = detail::SetRawWindowLongPtr(t, GWL_WNDPROC, reinterpret_cast<std::intptr_t>(&RawSubclass));
  EXPECT_EQ(g_rawPrevious, reinterpret_cast<std::intptr_t>(&Recorder::Proc));
  Clear();
  EXPECT_EQ(SendMessageW(t, WM_USER + 2, 0, 0), 22);
  SendMessageW(t, WM_USER + 4, 0, 0);
  // WM_USER + 2 is missing from the log because RawSubclass answered it; WM_USER + 4 was chained
  // to Recorder::Proc.
  EXPECT_EQ(Seen({WM_USER + 2, WM_USER + 4}), (std::vector<std::pair<HWND, UINT>>{{t, WM_USER + 4}}));
  UnregisterClassW(u"RawRec");
}

TEST_F(WinsysTest, FindWindowMatchesClassAndCaptionOfTopLevelWindowsOnly) {
  WNDCLASSW other;
  other.lpfnWndProc = &Recorder::Proc;
  other.className = u"TMainForm";
  RegisterClassW(other);
  HWND panel = CreateWindowExW(0, u"TMainForm", u"Monitor", WS_POPUP, 0, 0, 10, 10, 0);
  // Shares its caption with panel but not its class, so the cases below can tell which of the two
  // was matched.
  HWND plain = Top({0, 0, 10, 10}, WS_POPUP, 0, 0, u"Monitor");
  Child(plain, {0, 0, 1, 1});
  // Gives a child window a caption that no top-level window has; the search for it must find
  // nothing.
  SetWindowTextW(GetWindow(plain, GW_CHILD), u"Inner");
  struct Case {
    const char16_t* cls;
    const char16_t* caption;
    HWND expected;
  };
  // A null class or caption matches anything, and captions are compared with case, so lower-case
  // "monitor" finds nothing.
  const Case cases[] = {
      {u"TMainForm", u"Monitor", panel}, {u"TMainForm", nullptr, panel}, {u"TMainForm", u"monitor", 0},
      {u"TMainForm", u"Other", 0},       {nullptr, u"Inner", 0},         {u"Rec", u"Monitor", plain},
  };
  for (const Case& c : cases) EXPECT_EQ(FindWindowW(c.cls, c.caption), c.expected);
  // Of two matches the one on top is found.
  EXPECT_EQ(FindWindowW(nullptr, u"Monitor"), plain);
  DestroyWindow(panel);
  EXPECT_FALSE(FindWindowW(u"TMainForm", nullptr));
}

TEST_F(WinsysTest, ReparentingMovesAWindowBetweenTreesAndLevels) {
  HWND a = Top({0, 0, 100, 100});
  HWND b = Top({200, 0, 300, 100});
  HWND c = Child(a, {10, 10, 20, 20});
  // The result is the previous parent, here a.
  EXPECT_EQ(SetParent(c, b), a);
  EXPECT_TRUE(IsChild(b, c));
  EXPECT_FALSE(GetWindow(a, GW_CHILD));
  RECT r;
  GetWindowRect(c, &r);
  // The child keeps its place relative to its parent: 10 inside b, which starts at 200, gives 210
  // on the screen.
  EXPECT_EQ(r, (RECT{210, 10, 220, 20}));
  EXPECT_EQ(WindowFromPoint({215, 15}), c);
  EXPECT_FALSE(SetParent(c, c)) << "a window cannot be its own parent";
  EXPECT_FALSE(SetParent(b, c)) << "nor the child of its own descendant";
  // A top-level window becomes a child, keeping its region.
  HWND d = Top({30, 30, 60, 60}, WS_POPUP | WS_VISIBLE);
  SetWindowRgn(d, CreateRectRgn(0, 0, 5, 5), FALSE);
  // False does not mean failure here: d was top-level and had no previous parent to return. The
  // next line shows that the move took place.
  EXPECT_FALSE(SetParent(d, a));
  EXPECT_EQ(GetParent(d), a);
  EXPECT_EQ(TopLevelZOrder(), (std::vector<HWND>{b, a}));
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(d, copy), SIMPLEREGION);
  DeleteObject(copy);
  // Since a starts at (0, 0), d stays at (30, 30) on the screen. Its region covers 30 to 35, so
  // (32, 32) hits d, while (40, 40) is inside its rectangle but outside the region and falls to a.
  EXPECT_EQ(WindowFromPoint({32, 32}), d);
  EXPECT_EQ(WindowFromPoint({40, 40}), a);
  // And back to the top level.
  SetParent(d, 0);
  EXPECT_EQ(GetAncestor(d, GA_ROOT), d);
  EXPECT_EQ(TopLevelZOrder().front(), d);
  std::vector<HWND> seen;
  // The callback captures nothing, so the vector travels through the LPARAM; returning TRUE keeps
  // the enumeration going.
  EnumWindows(
      [](HWND h, LPARAM lp) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
      },
      LPARAM(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{d, b, a}));
}

TEST_F(WinsysTest, StaleHandlesFindNothing) {
  HWND h = Top({0, 0, 10, 10});
  DestroyWindow(h);
  // Made right after the destruction, when a freed handle value would be most likely to come back.
  HWND again = Top({0, 0, 10, 10});
  EXPECT_NE(again, h) << "handles are not reused";
  RECT r;
  EXPECT_FALSE(GetWindowRect(h, &r));
  // For a dead window the result is a plain 0, which a live procedure could also return; the post
  // and the move below report failure outright.
  EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
  EXPECT_FALSE(SetWindowPos(h, 0, 0, 0, 1, 1, 0));
}

}  // namespace
}  // namespace winsys_test
