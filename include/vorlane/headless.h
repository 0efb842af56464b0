/* Driving the window system without a screen, for a plug-in's own tests:
 * a virtual screen and clock, injected input and the pixels shown. Plain C99.
 *
 *   VlHeadlessReset();             fresh state on a 1920 x 1080 virtual screen
 *   ... create windows ...
 *   VlHeadlessPump();              dispatch what is pending, paints included
 *   VlHeadlessAdvanceClock(250);   timers fall due in order
 *   VlHeadlessClick(120, 140);     a left click at a screen point
 *
 * Input and clock calls dispatch what they cause before they return. */
#ifndef VORLANE_HEADLESS_H
#define VORLANE_HEADLESS_H

#include "vorlane/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Destroys every window and installs a new headless backend. */
void VlHeadlessReset(void);
/* FALSE unless the headless backend runs. */
BOOL VlHeadlessActive(void);
void VlHeadlessPump(void);
void VlHeadlessAdvanceClock(DWORD ms);
void VlHeadlessMovePointer(int x, int y);
/* Move, press and release the left button. */
void VlHeadlessClick(int x, int y);
/* The colour shown at a screen point (0x00BBGGRR); 0xFFFFFFFF outside the
 * screen or without the headless backend. Takes a snapshot for each call:
 * for many pixels, read one VlHeadlessSnapshot. */
COLORREF VlHeadlessScreenPixel(int x, int y);
/* The screen as shown now, as a new 32-bit bitmap the caller deletes; 0
 * without the headless backend. */
HBITMAP VlHeadlessSnapshot(void);
/* The screen as a PNG file. */
BOOL VlHeadlessSnapshotA(LPCSTR path);

#ifdef __cplusplus
}
#endif

#endif
