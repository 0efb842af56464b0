// A loop whose message hook swallows WM_PAINT (takes it from the queue and
// never dispatches it): the window's update region is still taken as painted,
// so the loop finds nothing more to do instead of spinning on the same paint.
#include "WinsysFixture.h"

namespace winsys_test {
namespace {

class HookPaintTest : public WinsysTest {};

TEST_F(HookPaintTest, ASwallowedPaintIsNotHandedOutAgain) {
  HWND w = Top({0, 0, 40, 30});
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  Clear();

  InvalidateRect(w, nullptr, FALSE);
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  ASSERT_EQ(m.message, UINT(WM_PAINT));
  // The hook keeps it: not dispatched. The next look finds nothing.
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) << "message " << m.message;
  EXPECT_TRUE(Of(WM_PAINT).empty());
  UpdateWindow(w);
  EXPECT_TRUE(Of(WM_PAINT).empty()) << "nothing is left to paint";

  // A paint that is peeked at first and dispatched later is painted as usual.
  InvalidateRect(w, nullptr, FALSE);
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  ASSERT_EQ(m.message, UINT(WM_PAINT));
  MSG peeked;
  EXPECT_TRUE(PeekMessageW(&peeked, 0, 0, 0, PM_NOREMOVE));
  DispatchMessageW(&m);
  EXPECT_EQ(Of(WM_PAINT).size(), 1u);
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));

  // Invalidated again after the swallowed one: painted again.
  InvalidateRect(w, nullptr, FALSE);
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_PAINT));
}

}  // namespace
}  // namespace winsys_test
