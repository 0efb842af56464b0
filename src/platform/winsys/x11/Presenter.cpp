// Presentation: the direct path hands our rows to XPutImage without a copy; the
// shared memory path copies the damaged rows into the segment the server reads;
// visuals with another pixel layout get each pixel converted.
#include "platform/winsys/x11/Presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace win::x11 {
namespace {

// A shared memory segment that failed to attach once will fail again (another
// host, another IPC namespace): the connection stops trying.
bool g_shmBroken = false;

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

struct SegmentDetacher {
  void operator()(char* address) const noexcept { shmdt(address); }
};

}  // namespace

// The image the server reads from a shared memory segment. Members go in
// reverse order: the server lets go of the segment first, then we do, then the
// image header goes (its rows were the segment's).
struct Presenter::SharedImage {
  Display* display = nullptr;
  XShmSegmentInfo info{};
  BorrowedImage image;
  std::unique_ptr<char, SegmentDetacher> address;
  bool attached = false;

  ~SharedImage() {
    if (attached) {
      XShmDetach(display, &info);
      XSync(display, False);
    }
  }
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
  } else if (EnsureShm(bm.bmWidth, bm.bmHeight)) {
    PutShm(bm, cut);
  } else {
    PutDirect(bm, cut);
  }
  // The caller may draw into the pixels (and the segment) right after.
  XSync(m_conn.display(), False);
}

bool Presenter::EnsureShm(int width, int height) {
  if (!m_conn.hasShm() || g_shmBroken || ImageByteOrder(m_conn.display()) != LSBFirst) return false;
  if (m_shm && m_shm->image->width == width && m_shm->image->height == height) return true;
  DropShm();
  Display* d = m_conn.display();
  auto shared = std::make_unique<SharedImage>();
  shared->display = d;
  shared->image.reset(XShmCreateImage(d, m_visual, unsigned(m_depth), ZPixmap, nullptr, &shared->info,
                                      unsigned(width), unsigned(height)));
  if (!shared->image) return false;
  XShmSegmentInfo& info = shared->info;
  std::size_t bytes = std::size_t(shared->image->bytes_per_line) * std::size_t(height);
  info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (info.shmid < 0) return false;
  char* address = static_cast<char*>(shmat(info.shmid, nullptr, 0));
  if (address != reinterpret_cast<char*>(-1)) {
    shared->address.reset(address);
    info.shmaddr = shared->image->data = address;
    info.readOnly = True;
    ErrorTrap trap(d);
    XShmAttach(d, &info);
    shared->attached = !trap.Failed();
  }
  // The segment goes away by itself once both sides have detached.
  shmctl(info.shmid, IPC_RMID, nullptr);
  if (!shared->attached) {
    g_shmBroken = true;
    return false;
  }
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
    XPutImage(m_conn.display(), m_window, m_gc.get(), image.get(), int(r.left), int(r.top), int(r.left),
              int(r.top), unsigned(r.Width()), unsigned(r.Height()));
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
        unsigned long v = Scale(p[2], m_visual->red_mask) | Scale(p[1], m_visual->green_mask) |
                          Scale(p[0], m_visual->blue_mask);
        XPutPixel(image.get(), int(x - r.left), int(y - r.top), v);
      }
    }
    XPutImage(d, m_window, m_gc.get(), image.get(), 0, 0, int(r.left), int(r.top), unsigned(r.Width()),
              unsigned(r.Height()));
  }
}

}  // namespace win::x11
