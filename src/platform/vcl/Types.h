/*
 * Plain value types for coordinates, usable in constant expressions. The implicit conversions let
 * a TPoint or TRect be passed where the platform's record is expected and take one back. Nothing
 * orders or corrects the edges of a rectangle, so code that shrinks one must allow for negative
 * sizes.
 */
#pragma once
// Points, sizes and rectangles of the component framework. Right and bottom
// are exclusive; they convert to and from the platform's records.
#include "platform/base/Types.h"

namespace vcl {

struct TPoint {
  int X = 0;
  int Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int x, int y) : X(x), Y(y) {}
  constexpr TPoint(win::POINT p) : X(p.x), Y(p.y) {}
  constexpr operator win::POINT() const { return win::POINT{X, Y}; }
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  constexpr TSize() = default;
  constexpr TSize(int w, int h) : cx(w), cy(h) {}
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int left, int top, int right, int bottom) : Left(left), Top(top), Right(right), Bottom(bottom) {}
  constexpr TRect(TPoint topLeft, TPoint bottomRight)
      : Left(topLeft.X), Top(topLeft.Y), Right(bottomRight.X), Bottom(bottomRight.Y) {}
  constexpr TRect(const win::RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
  constexpr operator win::RECT() const { return win::RECT{Left, Top, Right, Bottom}; }

  // Negative when the edges have crossed: Left 10 and Right 4 give -6.
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return TPoint(Left, Top); }
  // This corner lies just outside the rectangle, so Contains says no to it.
  constexpr TPoint BottomRight() const { return TPoint(Right, Bottom); }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Rectangles that share an edge share no point: (0,0,10,10) contains x = 9 but not x = 10, which
  // belongs to its right-hand neighbour.
  constexpr bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  // Compares the four edges, so two empty rectangles can still be unequal.
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) { return TRect(left, top, right, bottom); }
constexpr TPoint Point(int x, int y) { return TPoint(x, y); }

}  // namespace vcl
