/* The window-system message record, shared by the panel and its plug-ins:
 * message hooks receive its address. Usable from C and C++. */
#ifndef VORLANE_MSG_H
#define VORLANE_MSG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VlPoint {
  int32_t x;
  int32_t y;
} VlPoint;

typedef struct VlMsg {
  uint32_t hwnd;    /* 32-bit window handle */
  uint32_t message; /* WM_* code */
  uintptr_t wParam;
  intptr_t lParam;
  uint32_t time; /* milliseconds on the platform clock */
  VlPoint pt;    /* pointer position on the screen when posted */
} VlMsg;

#ifdef __cplusplus
}
#endif

#endif
