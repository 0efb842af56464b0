// Presentation. Window surfaces live in shared memory segments that the server
// has attached (MIT-SHM), so a frame goes out without a copy and without a
// second frame-sized buffer. Other pixels (layered content, flattened frames)
// are copied into a segment of the presenter's own, or handed to XPutImage
// through the socket when shared memory does not work; visuals with another
// pixel layout get each pixel converted.
#include "platform/winsys/x11/Presenter.h"

#include "platform/gdi/GdiObjects.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace win::x11 {
namespace {

// A shared memory segment that failed to attach once will fail again (another
// host, another IPC namespace): the connection stops trying.
bool g_shmBroken = false;

bool ShmUsable(const Connection& conn) {
  return conn.hasShm() && !g_shmBroken && ImageByteOrder(conn.display()) == LSBFirst;
}

int BitsPerPixel(Display* d, int depth) {
  int count = 0;
  XMemory<XPixmapFormatValues> formats(XListPixmapFormats(d, &count));
  int bpp = 0;
  for (int i = 0; i < count; ++i) {
    if (formats.get()[i].depth == depth) bpp = formats.get()[i].bits_per_pixel;
  }
  return bpp;
}

std::vector<RECT> CutTo(const std::vector<RECT>& rects, LONG width, LONG height) {
  RECT bounds{0, 0, width, height};
  std::vector<RECT> out;
  for (RECT r : rects) {
    if (IntersectRect(&r, &r, &bounds)) out.push_back(r);
  }
  return out;
}

// The position of the lowest set bit and the width of a channel mask.
int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

unsigned long Scale(unsigned value8, unsigned long mask) {
  int s = Shift(mask);
  unsigned long max = mask >> s;
  return ((value8 * max + 127) / 255) << s;
}

// A shared memory segment attached by us and by the server. It is marked for
// removal at once, so the system frees it when both sides have let go: the
// server first (it may still read it), then we.
class Segment {
 public:
  // Null when no segment can be made or the server does not attach it (then
  // the connection stops trying).
  static std::unique_ptr<Segment> Attach(Display* d, std::size_t bytes) {
    auto segment = std::unique_ptr<Segment>(new Segment);
    XShmSegmentInfo& info = segment->m_info;
    info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info.shmid < 0) return nullptr;
    void* address = shmat(info.shmid, nullptr, 0);
    bool attached = false;
    if (address != reinterpret_cast<void*>(-1)) {
      info.shmaddr = static_cast<char*>(address);
      info.readOnly = True;
      ErrorTrap trap(d);
      XShmAttach(d, &info);
      attached = !trap.Failed();
    }
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (!attached) {
      g_shmBroken = true;
      return nullptr;  // detaches our side, if any
    }
    segment->m_display = d;
    return segment;
  }

  ~Segment() {
    ServerDetach();
    if (m_display) XSync(m_display, False);
    if (m_info.shmaddr) shmdt(m_info.shmaddr);
  }
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;

  // The server lets go; the display stays usable. Our side stays attached.
  void ServerDetach() {
    if (m_display && m_serverAttached) XShmDetach(m_display, &m_info);
    m_serverAttached = false;
  }
  // The connection is closing: nothing is asked of the server any more.
  void ForgetDisplay() { m_display = nullptr; }

  Display* display() const { return m_serverAttached ? m_display : nullptr; }
  XShmSegmentInfo* info() { return &m_info; }
  char* address() const { return m_info.shmaddr; }

 private:
  Segment() = default;
  Display* m_display = nullptr;
  bool m_serverAttached = true;
  XShmSegmentInfo m_info{};
};

// Window surfaces in shared memory, by the address of their pixels: a bitmap
// that the presenter is given may be one of them.
std::mutex g_surfacesLock;
std::map<const void*, std::unique_ptr<Segment>>& Surfaces() {
  static auto* surfaces = new std::map<const void*, std::unique_ptr<Segment>>;  // lives as long as the process
  return *surfaces;
}

}  // namespace

HBITMAP CreateSharedSurface(Connection& conn, int width, int height) {
  if (!ShmUsable(conn) || width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return 0;
  std::unique_ptr<Segment> segment = Segment::Attach(conn.display(), std::size_t(width) * 4 * std::size_t(height));
  if (!segment) return 0;
  auto* bits = reinterpret_cast<BYTE*>(segment->address());
  HBITMAP bitmap = gdi::CreateBitmapOver(width, height, bits, [bits] {
    std::lock_guard lock(g_surfacesLock);
    Surfaces().erase(bits);
  });
  if (!bitmap) return 0;
  std::lock_guard lock(g_surfacesLock);
  Surfaces()[bits] = std::move(segment);
  return bitmap;
}

bool IsSharedSurface(Display* display, HBITMAP bitmap) {
  BITMAP bm{};
  if (!GetObject(bitmap, sizeof bm, &bm)) return false;
  std::lock_guard lock(g_surfacesLock);
  auto it = Surfaces().find(bm.bmBits);
  return it != Surfaces().end() && it->second->display() == display;
}

void DetachSharedSurfaces(Display* display) {
  std::lock_guard lock(g_surfacesLock);
  bool any = false;
  for (auto& [bits, segment] : Surfaces()) {
    if (segment->display() != display) continue;
    segment->ServerDetach();
    segment->ForgetDisplay();
    any = true;
  }
  if (any) XSync(display, False);
}

// The presenter's own segment, for pixels that are not a shared surface.
struct Presenter::SharedImage {
  std::unique_ptr<Segment> segment;
  BorrowedImage image;
};

bool SharedMemoryWorks() { return !g_shmBroken; }

Presenter::Presenter(Connection& connection, ::Window window, Visual* visual, int depth)
    : m_conn(connection), m_window(window), m_visual(visual), m_depth(depth) {
  Display* d = m_conn.display();
  m_gc = MakeGc(d, window);
  m_sameLayout = visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                 BitsPerPixel(d, depth) == 32;
}

Presenter::~Presenter() = default;

void Presenter::Put(HBITMAP pixels, const std::vector<RECT>& rects) {
  BITMAP bm{};
  if (!pixels || !GetObject(pixels, sizeof bm, &bm) || bm.bmBitsPixel != 32 || !bm.bmBits) return;
  std::vector<RECT> cut = CutTo(rects, bm.bmWidth, bm.bmHeight);
  if (cut.empty()) return;
  if (!m_sameLayout) {
    PutConverted(bm, cut);
  } else if (PutSharedSurface(bm, cut)) {
    // A window that presents its surface needs no segment of its own.
    DropShm();
  } else if (EnsureShm(bm.bmWidth, bm.bmHeight)) {
    PutShm(bm, cut);
  } else {
    PutDirect(bm, cut);
  }
  // The caller may draw into the pixels (and the segment) right after.
  XSync(m_conn.display(), False);
}

bool Presenter::PutSharedSurface(const BITMAP& bm, const std::vector<RECT>& rects) {
  Display* d = m_conn.display();
  std::lock_guard lock(g_surfacesLock);
  auto it = Surfaces().find(bm.bmBits);
  if (it == Surfaces().end() || it->second->display() != d) return false;
  BorrowedImage image(XShmCreateImage(d, m_visual, unsigned(m_depth), ZPixmap, it->second->address(),
                                      it->second->info(), unsigned(bm.bmWidth), unsigned(bm.bmHeight)));
  if (!image || image->bytes_per_line != bm.bmWidthBytes) return false;
  for (const RECT& r : rects)
    XShmPutImage(d, m_window, m_gc.get(), image.get(), int(r.left), int(r.top), int(r.left), int(r.top),
                 unsigned(r.Width()), unsigned(r.Height()), False);
  return true;
}

bool Presenter::EnsureShm(int width, int height) {
  if (!ShmUsable(m_conn)) return false;
  if (m_shm && m_shm->image->width == width && m_shm->image->height == height) return true;
  DropShm();
  Display* d = m_conn.display();
  auto shared = std::make_unique<SharedImage>();
  shared->segment = Segment::Attach(d, std::size_t(width) * 4 * std::size_t(height));
  if (!shared->segment) return false;
  shared->image.reset(XShmCreateImage(d, m_visual, unsigned(m_depth), ZPixmap, shared->segment->address(),
                                      shared->segment->info(), unsigned(width), unsigned(height)));
  if (!shared->image || shared->image->bytes_per_line != width * 4) return false;
  m_shm = std::move(shared);
  return true;
}

void Presenter::DropShm() { m_shm.reset(); }

void Presenter::PutShm(const BITMAP& bm, const std::vector<RECT>& rects) {
  const auto* src = static_cast<const BYTE*>(bm.bmBits);
  XImage* image = m_shm->image.get();
  auto* dst = reinterpret_cast<BYTE*>(image->data);
  std::size_t srcStride = std::size_t(bm.bmWidthBytes), dstStride = std::size_t(image->bytes_per_line);
  for (const RECT& r : rects) {
    std::size_t bytes = std::size_t(r.Width()) * 4;
    for (LONG y = r.top; y < r.bottom; ++y)
      std::memcpy(dst + std::size_t(y) * dstStride + std::size_t(r.left) * 4,
                  src + std::size_t(y) * srcStride + std::size_t(r.left) * 4, bytes);
    XShmPutImage(m_conn.display(), m_window, m_gc.get(), image, int(r.left), int(r.top), int(r.left), int(r.top),
                 unsigned(r.Width()), unsigned(r.Height()), False);
  }
}

void Presenter::PutDirect(const BITMAP& bm, const std::vector<RECT>& rects) {
  // The image borrows the bitmap's rows.
  BorrowedImage image(XCreateImage(m_conn.display(), m_visual, unsigned(m_depth), ZPixmap, 0,
                                   static_cast<char*>(bm.bmBits), unsigned(bm.bmWidth), unsigned(bm.bmHeight), 32,
                                   int(bm.bmWidthBytes)));
  if (!image) return;
  // Our rows are blue, green, red, alpha bytes: little-endian words.
  image->byte_order = LSBFirst;
  for (const RECT& r : rects)
    XPutImage(m_conn.display(), m_window, m_gc.get(), image.get(), int(r.left), int(r.top), int(r.left), int(r.top),
              unsigned(r.Width()), unsigned(r.Height()));
}

void Presenter::PutConverted(const BITMAP& bm, const std::vector<RECT>& rects) {
  Display* d = m_conn.display();
  for (const RECT& r : rects) {
    Image image(XCreateImage(d, m_visual, unsigned(m_depth), ZPixmap, 0, nullptr, unsigned(r.Width()),
                             unsigned(r.Height()), 32, 0));
    if (!image) continue;
    // XDestroyImage frees the rows with the image.
    image->data = static_cast<char*>(std::calloc(std::size_t(image->bytes_per_line), std::size_t(r.Height())));
    if (!image->data) continue;
    for (LONG y = r.top; y < r.bottom; ++y) {
      const BYTE* row = static_cast<const BYTE*>(bm.bmBits) + std::size_t(y) * std::size_t(bm.bmWidthBytes);
      for (LONG x = r.left; x < r.right; ++x) {
        const BYTE* p = row + x * 4;
        unsigned long v =
            Scale(p[2], m_visual->red_mask) | Scale(p[1], m_visual->green_mask) | Scale(p[0], m_visual->blue_mask);
        XPutPixel(image.get(), int(x - r.left), int(y - r.top), v);
      }
    }
    XPutImage(d, m_window, m_gc.get(), image.get(), 0, 0, int(r.left), int(r.top), unsigned(r.Width()),
              unsigned(r.Height()));
  }
}

}  // namespace win::x11
