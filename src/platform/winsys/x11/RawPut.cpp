/*
 * Wraps a bitmap's own rows in an XImage and sends them in one blocking request, refusing any
 * bitmap not 32-bit.
 */
#include "platform/winsys/x11/RawPut.h"

#include "platform/gdi/Gdi.h"
#include "platform/winsys/x11/X11Backend.h"
#include "platform/winsys/x11/XResources.h"

namespace win::x11 {

bool RawPutImage(HWND hwnd, HBITMAP pixels) {
  auto* backend = dynamic_cast<X11Backend*>(&CurrentBackend());
  BITMAP bm{};
  if (!backend || !GetObject(pixels, sizeof bm, &bm) || bm.bmBitsPixel != 32) return false;
  ::Window xid = backend->XWindowOf(hwnd);
  if (xid == None) return false;
  Display* d = backend->connection().display();
  int screen = backend->connection().screen();
  // The image borrows the bitmap's rows.
  BorrowedImage image(XCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, 0,
                                   static_cast<char*>(bm.bmBits), unsigned(bm.bmWidth), unsigned(bm.bmHeight), 32,
                                   int(bm.bmWidthBytes)));
  if (!image) return false;
  // States the order the bytes have in memory, blue first, so that Xlib swaps them for a server
  // that differs.
  image->byte_order = LSBFirst;
  XPutImage(d, xid, DefaultGC(d, screen), image.get(), 0, 0, 0, 0, unsigned(bm.bmWidth), unsigned(bm.bmHeight));
  // XPutImage only queues the request; the round trip makes the return mean the server has
  // processed it.
  XSync(d, False);
  return true;
}

}  // namespace win::x11
