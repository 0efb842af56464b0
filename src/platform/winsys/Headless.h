#pragma once
// Driving the window system without a screen, for tests and tools.
//
//   win::headless::Reset();                 // fresh state on a 1920 x 1080 virtual screen
//   HWND w = CreateWindowExW(...);
//   win::headless::MovePointer(10, 10);     // routed and dispatched like real input
//   win::headless::AdvanceClock(400);       // timers and hover fire in order
//   HBITMAP shot = win::headless::Snapshot();
//
// Input and clock calls made at the outermost level dispatch what they cause
// before returning. Calls made inside a step (QueueStep) leave the dispatching
// to the loop that is running, as real input would.
#include "platform/winsys/HeadlessBackend.h"
#include "platform/winsys/User.h"

#include <functional>
#include <string>

namespace win::headless {

using Config = HeadlessBackend::Config;

// Destroys every window, clears queues, timers, capture, focus and tracking,
// and installs a new headless backend. Registered window classes stay.
HeadlessBackend& Reset(const Config& config = {});
// The headless backend in use; nullptr when another backend runs.
HeadlessBackend* Current();

// Dispatches pending messages (paints included) until none is left. A program
// with its own loop body (an application object) can take this over.
void Pump();
void SetPump(std::function<void()> pump);

DWORD Now();
// Moves the clock forward, stopping at every timer and hover that falls due on
// the way, in order, and dispatching what each one brings.
void AdvanceClock(DWORD ms);

void MovePointer(int x, int y);
void PressButton(int button = VK_LBUTTON);
void ReleaseButton(int button = VK_LBUTTON);
// Move, press, release.
void Click(int x, int y, int button = VK_LBUTTON);
void PressKey(UINT vk);
void ReleaseKey(UINT vk);

// Changes the screen and work area and tells the top-level windows.
void SetScreen(SIZE screen, RECT workArea);
// A step runs when a loop would otherwise wait (see HeadlessBackend::QueueStep).
void QueueStep(std::function<void()> step);

// The screen as shown now (pending paints are dispatched first). The caller
// deletes the bitmap.
HBITMAP Snapshot();
bool SnapshotToPng(const std::string& path);
// Writes a 32-bit bitmap as an RGBA PNG file.
bool WriteBitmapPng(HBITMAP bitmap, const std::string& path);

}  // namespace win::headless
