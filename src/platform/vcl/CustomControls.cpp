#include "platform/vcl/Controls.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace vcl {

using namespace win;

namespace {

// Canvases holding a DC of their own between paints; the application frees
// those DCs when it is idle.
std::vector<TControlCanvas*>& CanvasesWithDc() {
  static std::vector<TControlCanvas*> list;
  return list;
}

}  // namespace

void FreeControlCanvasDCs() {
  for (TControlCanvas* c : std::vector<TControlCanvas*>(CanvasesWithDc())) c->FreeHandle();
}

// ---- TControlCanvas -----------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::BeginPaint(HDC dc) {
  if (m_outer.empty()) FreeHandle();
  m_outer.push_back(HandleAllocated() ? Handle() : 0);
  SetHandle(dc);
}

void TControlCanvas::EndPaint() {
  if (m_outer.empty()) return;
  SetHandle(m_outer.back());
  m_outer.pop_back();
}

void TControlCanvas::CreateHandle() {
  // Outside painting the canvas draws straight onto the window: a graphic
  // control onto its parent's, moved to its place and clipped to it.
  TWinControl* window = nullptr;
  TPoint origin;
  if (m_control->IsWindowed()) {
    window = static_cast<TWinControl*>(m_control);
  } else if (m_control->Parent()) {
    window = m_control->Parent();
    origin = TPoint(m_control->Left(), m_control->Top());
  }
  if (!window) return;
  HWND h = window->Handle();
  if (!h) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  SetViewportOrgEx(dc, origin.X, origin.Y, nullptr);
  IntersectClipRect(dc, 0, 0, m_control->Width(), m_control->Height());
  m_window = h;
  m_ownDc = dc;
  CanvasesWithDc().push_back(this);
  SetHandle(dc);
}

void TControlCanvas::FreeHandle() {
  if (!m_ownDc) return;
  if (m_outer.empty()) SetHandle(0);
  ReleaseDC(m_window, m_ownDc);
  m_ownDc = 0;
  m_window = 0;
  auto& list = CanvasesWithDc();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// ---- TGraphicControl -----------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), m_canvas(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    // The parent paints its graphic children onto its own DC, with the origin
    // at the child's corner and the clip at its bounds.
    if (m.WParam && Width() > 0 && Height() > 0) {
      m_canvas->BeginPaint(HDC(m.WParam));
      Paint();
      m_canvas->EndPaint();
    }
    return;
  }
  TControl::Dispatch(m);
}

// ---- TCustomControl ---------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), m_canvas(std::make_unique<TControlCanvas>(this)) {
  m_style << csAcceptsControls;
}

// Emptied here rather than left to the member's own end, so that whatever the
// window part of the control is asked while it is taken down finds no canvas
// instead of a destroyed one.
TCustomControl::~TCustomControl() { m_canvas.reset(); }

void TCustomControl::PaintWindow(HDC dc) {
  m_canvas->BeginPaint(dc);
  Paint();
  m_canvas->EndPaint();
}

}  // namespace vcl
