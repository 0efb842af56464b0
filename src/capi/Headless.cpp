// The headless backend's test seam for C callers.
#include "capi/CApi.h"

#include "vorlane/headless.h"

#include "platform/gdi/Gdi.h"
#include "platform/winsys/Headless.h"

extern "C" {

void VlHeadlessReset(void) {
  capi::Guard("VlHeadlessReset", 0, [] {
    // Reset runs whether or not a headless session is current, unlike the calls below, which first
    // check Current().
    win::headless::Reset();
    // The void functions return a dummy 0 so that Guard has a value to pair with its fallback;
    // nobody reads it.
    return 0;
  });
}

BOOL VlHeadlessActive(void) { return win::headless::Current() != nullptr; }

void VlHeadlessPump(void) {
  capi::Guard("VlHeadlessPump", 0, [] {
    if (win::headless::Current()) win::headless::Pump();
    return 0;
  });
}

void VlHeadlessAdvanceClock(DWORD ms) {
  capi::Guard("VlHeadlessAdvanceClock", 0, [&] {
    if (win::headless::Current()) win::headless::AdvanceClock(ms);
    return 0;
  });
}

void VlHeadlessMovePointer(int x, int y) {
  capi::Guard("VlHeadlessMovePointer", 0, [&] {
    if (win::headless::Current()) win::headless::MovePointer(x, y);
    return 0;
  });
}

void VlHeadlessClick(int x, int y) {
  capi::Guard("VlHeadlessClick", 0, [&] {
    if (win::headless::Current()) win::headless::Click(x, y);
    return 0;
  });
}

// Takes a fresh snapshot on each call and deletes it again, so reading many pixels is cheaper
// through one VlHeadlessSnapshot. The failure value cannot be a colour: RGB leaves the top byte
// zero, so white is 0x00FFFFFF and not 0xFFFFFFFF.
COLORREF VlHeadlessScreenPixel(int x, int y) {
  return capi::Guard("VlHeadlessScreenPixel", COLORREF(0xFFFFFFFF), [&]() -> COLORREF {
    if (!win::headless::Current()) return 0xFFFFFFFF;
    const win::HBITMAP shot = win::headless::Snapshot();
    COLORREF result = 0xFFFFFFFF;
    win::BITMAP info;
    if (win::GetObject(shot, sizeof info, &info) && x >= 0 && y >= 0 && x < info.bmWidth && y < info.bmHeight &&
        info.bmBitsPixel == 32) {
      // Four bytes per pixel, blue first: x = 3 starts at byte 12, and bytes 10 20 30 (hex) there
      // give RGB(0x30, 0x20, 0x10), which is 0x00102030.
      const BYTE* p = win::BitmapRow(shot, y) + 4 * x;
      result = win::RGB(p[2], p[1], p[0]);
    }
    win::DeleteObject(shot);
    return result;
  });
}

// The bitmap goes out as a bare id and is not deleted here, so the caller has to delete it.
HBITMAP VlHeadlessSnapshot(void) {
  return capi::Guard("VlHeadlessSnapshot", HBITMAP(0),
                     []() -> HBITMAP { return win::headless::Current() ? win::headless::Snapshot().Id() : 0; });
}

BOOL VlHeadlessSnapshotA(LPCSTR path) {
  return capi::Guard("VlHeadlessSnapshotA", BOOL(0),
                     [&]() -> BOOL { return path && win::headless::Current() && win::headless::SnapshotToPng(path); });
}

}  // extern "C"
