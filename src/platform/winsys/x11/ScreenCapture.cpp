/*
 * Opens a connection of its own, reads the root window in one request and rescales each pixel's
 * colour fields to blue, green, red bytes.
 */
#include "platform/winsys/x11/ScreenCapture.h"
#include "platform/winsys/x11/XResources.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace win::x11 {
namespace {

BYTE Channel(unsigned long pixel, unsigned long mask) {
  // A zero mask would never leave the loop below.
  if (!mask) return 0;
  while (!(mask & 1)) {
    mask >>= 1;
    pixel >>= 1;
  }
  // Adding half the mask rounds to nearest: mask 0xF800 with pixel 0x8000 shifts to 16 of 31,
  // giving 4095 / 31 = 132.
  return BYTE(((pixel & mask) * 255 + mask / 2) / mask);
}

}  // namespace

HBITMAP CaptureScreen(const char* displayName) {
  DisplayPtr display(XOpenDisplay(displayName));
  if (!display) return 0;
  Display* d = display.get();
  int screen = DefaultScreen(d);
  int width = DisplayWidth(d, screen), height = DisplayHeight(d, screen);
  Image image(XGetImage(d, RootWindow(d, screen), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap));
  if (!image) return 0;
  HBITMAP out = CreateDIBitmap32(width, height, 32);
  for (int y = 0; y < height; ++y) {
    BYTE* row = BitmapRow(out, y);
    for (int x = 0; x < width; ++x) {
      unsigned long p = XGetPixel(image.get(), x, y);
      row[x * 4 + 0] = Channel(p, image->blue_mask);
      row[x * 4 + 1] = Channel(p, image->green_mask);
      row[x * 4 + 2] = Channel(p, image->red_mask);
      row[x * 4 + 3] = 255;
    }
  }
  return out;
}

}  // namespace win::x11
