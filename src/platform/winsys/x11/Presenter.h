#pragma once
// Puts a window's 32-bit pixels on its X window with XPutImage, or through a
// shared memory segment (MIT-SHM) when the server can attach one, so a frame is
// one memory copy instead of a trip through the socket. Only the rectangles
// asked for travel.
#include "platform/gdi/Gdi.h"
#include "platform/winsys/x11/Connection.h"
#include "platform/winsys/x11/XResources.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <memory>
#include <vector>

namespace win::x11 {

// False once a segment failed to attach: the connection presents through the
// socket from then on.
bool SharedMemoryWorks();

// A window surface of `width` x `height` 32-bit pixels in a shared memory
// segment that the server has attached, so that presenting it copies nothing;
// 0 when shared memory does not work here (the caller makes an ordinary one).
HBITMAP CreateSharedSurface(Connection& connection, int width, int height);
// Whether `bitmap` is such a surface, attached by the server of `display`.
bool IsSharedSurface(Display* display, HBITMAP bitmap);
// The server lets go of every surface segment of `display`, which is about to
// close; the surfaces stay usable as plain memory until they are deleted.
void DetachSharedSurfaces(Display* display);

class Presenter {
 public:
  Presenter(Connection& connection, ::Window window, Visual* visual, int depth);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Copies `rects` (pixel coordinates) of a 32-bit bitmap to the same place on
  // the window; rectangles are cut to the bitmap. Returns when the server has
  // taken the pixels.
  void Put(HBITMAP pixels, const std::vector<RECT>& rects);
  bool usesShm() const { return m_shm != nullptr; }

 private:
  bool PutSharedSurface(const BITMAP& bm, const std::vector<RECT>& rects);
  bool EnsureShm(int width, int height);
  void DropShm();
  void PutDirect(const BITMAP& bm, const std::vector<RECT>& rects);
  void PutShm(const BITMAP& bm, const std::vector<RECT>& rects);
  void PutConverted(const BITMAP& bm, const std::vector<RECT>& rects);

  Connection& m_conn;
  ::Window m_window;
  Visual* m_visual;
  int m_depth;
  UniqueGc m_gc;
  bool m_sameLayout = false;  // the visual keeps our byte order: blue, green, red, x
  struct SharedImage;
  std::unique_ptr<SharedImage> m_shm;
};

}  // namespace win::x11
