#pragma once
// Windows of other processes on the same screen: found by class and caption,
// and posted messages. Only a backend with a shared screen offers this (on X,
// every client sees the others' top-level windows); the headless backend sees
// no other process.
#include "platform/base/Types.h"

namespace win {

class ForeignWindows {
 public:
  virtual ~ForeignWindows() = default;
  // The top-most window of another process whose class and caption match
  // (null matches any), or 0.
  virtual HWND Find(const char16_t* className, const char16_t* caption) = 0;
  // Posts `msg` to a window that Find returned; false when it cannot be
  // reached (gone, or not a window of another process).
  virtual bool Post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) = 0;
};

// Those of the platform in use, or nullptr where other processes are not seen.
ForeignWindows* CurrentForeignWindows();

}  // namespace win
