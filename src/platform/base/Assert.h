#pragma once
// Assertions for preconditions that only a programming error can break. A
// failure prints "Assertion failed: <condition>" with the file and line to
// standard error and stops the program with abort().
//
// VL_ASSERT_TEXT lets the reported text differ from the C++ expression, for
// conditions whose wording is fixed ("src->PixelFormat == pf32bit") while the
// code reads a property through an accessor.

namespace win {

[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);

}  // namespace win

#define VL_ASSERT(cond)            ((cond) ? static_cast<void>(0) : ::win::AssertionFailed(#cond, __FILE__, __LINE__))
#define VL_ASSERT_TEXT(cond, text) ((cond) ? static_cast<void>(0) : ::win::AssertionFailed(text, __FILE__, __LINE__))
