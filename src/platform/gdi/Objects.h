#pragma once
// Handles that give their object back when they go: drawing objects with
// DeleteObject (OwnedBitmap, OwnedBrush, OwnedRgn, OwnedFont), memory DCs with DeleteDC
// (OwnedDC). An owned handle moves but never copies; release() hands the
// handle on without giving it back.
#include "platform/gdi/Gdi.h"

namespace win {

struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct DeleteMemoryDC {
  void operator()(HDC dc) const { DeleteDC(dc); }
};

template <class Handle, class Delete>
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(Handle handle) : m_handle(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : m_handle(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  Handle get() const { return m_handle; }
  explicit operator bool() const { return m_handle != 0; }
  Handle release() {
    const Handle handle = m_handle;
    m_handle = 0;
    return handle;
  }
  void reset(Handle handle = 0) {
    const Handle old = m_handle;
    m_handle = handle;
    if (old) Delete()(old);
  }

 private:
  Handle m_handle = 0;
};

using OwnedBitmap = OwnedHandle<HBITMAP, DeleteGdiObject>;
using OwnedBrush = OwnedHandle<HBRUSH, DeleteGdiObject>;
using OwnedRgn = OwnedHandle<HRGN, DeleteGdiObject>;
using OwnedFont = OwnedHandle<HFONT, DeleteGdiObject>;
using OwnedDC = OwnedHandle<HDC, DeleteMemoryDC>;

}  // namespace win
