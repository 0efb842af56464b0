#pragma once
// Owning types for what Xlib hands out, so that every X resource of the
// backend is freed by a destructor and no early return can leak one.
//
// Memory that Xlib allocates (lists, property data, the strings of a class
// hint) goes with XFree; an image with XDestroyImage, which frees its pixel
// memory as well unless the image only borrows it; the server-side resources
// named by an id (windows, pixmaps, colormaps, cursors) and graphics contexts
// need the display they belong to, which their owner keeps beside the id.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace win::x11 {

struct XFreeDeleter {
  void operator()(void* p) const noexcept {
    if (p) XFree(p);
  }
};
// `XMemory<char> name(raw)` after a call that returned `raw` for us to free.
template <class T>
using XMemory = std::unique_ptr<T, XFreeDeleter>;

struct DisplayCloser {
  void operator()(Display* d) const noexcept { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// An image that owns its pixel memory (allocated with malloc, by us or Xlib).
struct ImageDeleter {
  void operator()(XImage* image) const noexcept { XDestroyImage(image); }
};
using Image = std::unique_ptr<XImage, ImageDeleter>;

// An image whose rows belong to someone else (a bitmap, a shared memory
// segment): only the image header goes.
struct BorrowedImageDeleter {
  void operator()(XImage* image) const noexcept {
    image->data = nullptr;
    XDestroyImage(image);
  }
};
using BorrowedImage = std::unique_ptr<XImage, BorrowedImageDeleter>;

struct GcDeleter {
  Display* display = nullptr;
  void operator()(GC gc) const noexcept { XFreeGC(display, gc); }
};
using UniqueGc = std::unique_ptr<std::remove_pointer_t<GC>, GcDeleter>;
inline UniqueGc MakeGc(Display* d, Drawable drawable) {
  return UniqueGc(XCreateGC(d, drawable, 0, nullptr), GcDeleter{d});
}

// A server resource named by an XID, freed with `Free` on its display. None
// (zero) is the empty value, as everywhere in Xlib.
template <int (*Free)(Display*, XID)>
class UniqueXid {
 public:
  UniqueXid() = default;
  UniqueXid(Display* display, XID id) noexcept : m_display(display), m_id(id) {}
  ~UniqueXid() { reset(); }
  UniqueXid(UniqueXid&& other) noexcept : m_display(other.m_display), m_id(std::exchange(other.m_id, XID(None))) {}
  UniqueXid& operator=(UniqueXid&& other) noexcept {
    if (this != &other) {
      reset();
      m_display = other.m_display;
      m_id = std::exchange(other.m_id, XID(None));
    }
    return *this;
  }
  UniqueXid(const UniqueXid&) = delete;
  UniqueXid& operator=(const UniqueXid&) = delete;

  XID get() const noexcept { return m_id; }
  explicit operator bool() const noexcept { return m_id != None; }
  Display* display() const noexcept { return m_display; }
  // Hands the id over without freeing it.
  XID release() noexcept { return std::exchange(m_id, XID(None)); }
  void reset() noexcept {
    if (m_id != None) Free(m_display, std::exchange(m_id, XID(None)));
  }

 private:
  Display* m_display = nullptr;
  XID m_id = None;
};

using UniqueWindow = UniqueXid<XDestroyWindow>;
using UniquePixmap = UniqueXid<XFreePixmap>;
using UniqueColormap = UniqueXid<XFreeColormap>;
using UniqueCursor = UniqueXid<XFreeCursor>;

}  // namespace win::x11
