// TPicture: one graphic, copied in and out, whose changes it reports.
#include "platform/vcl/Graphics.h"

namespace vcl {

TPicture::~TPicture() = default;

void TPicture::Assign(TPersistent* source) {
  if (!source) {
    SetGraphic(nullptr);
  } else if (auto* picture = dynamic_cast<TPicture*>(source)) {
    // Without this test an empty picture assigned to itself would still report a change through
    // SetGraphic(nullptr).
    if (picture != this) SetGraphic(picture->Graphic());
  } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(graphic);
  } else {
    TPersistent::Assign(source);
  }
}

void TPicture::AssignTo(TPersistent* dest) {
  // A bitmap takes the picture's bitmap.
  if (m_graphic && dynamic_cast<TBitmap*>(dest) && dynamic_cast<TBitmap*>(m_graphic.get())) {
    dest->Assign(m_graphic.get());
    return;
  }
  TPersistent::AssignTo(dest);
}

void TPicture::SetGraphic(TGraphic* graphic) {
  if (!graphic) {
    m_graphic.reset();
    Changed();
    return;
  }
  if (graphic == m_graphic.get()) return;
  auto* bitmap = dynamic_cast<TBitmap*>(graphic);
  // Bitmaps alone are accepted. AssignError throws, so the graphic held so far stays in place.
  if (!bitmap) AssignError(graphic);
  // The picture holds a copy of its own, so the caller keeps the graphic it passed in.
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(bitmap);
  Adopt(std::move(copy));
}

TBitmap* TPicture::Bitmap() {
  // A picture without a bitmap gets an empty one here, so merely asking for it can fire OnChange.
  if (!dynamic_cast<TBitmap*>(m_graphic.get())) Adopt(std::make_unique<TBitmap>());
  return static_cast<TBitmap*>(m_graphic.get());
}

void TPicture::Adopt(std::unique_ptr<TGraphic> graphic) {
  m_graphic = std::move(graphic);
  // Hooked up after SetGraphic has filled the copy, so one assignment reports one change.
  m_graphic->OnChange = Bind<&TPicture::GraphicChanged>(this);
  Changed();
}

void TPicture::GraphicChanged(TObject*) { Changed(); }

void TPicture::Changed() { OnChange(this); }

}  // namespace vcl
