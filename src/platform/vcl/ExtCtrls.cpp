/*
 * Shows a picture inside a graphic control and works out its size and placement. A change to the
 * picture or to a drawing option ends in PictureChanged, which first lets an auto-sized control
 * take the picture's size and then invalidates it. The later Paint asks DestRect for the target
 * rectangle and draws either the graphic itself or a temporary colour-keyed copy.
 */
#include "platform/vcl/ExtCtrls.h"

#include <cstdint>

namespace vcl {

TImage::TImage(TComponent* owner) : TGraphicControl(owner), m_picture(std::make_unique<TPicture>()) {
  m_picture->OnChange = Bind<&TImage::PictureChanged>(this);
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() {
  // The picture outlives this body by a moment; it must not call back into a
  // control that is going away.
  m_picture->OnChange = nullptr;
}

void TImage::SetStretch(bool v) {
  if (v == m_stretch) return;
  m_stretch = v;
  PictureChanged(this);
}

void TImage::SetCenter(bool v) {
  if (v == m_center) return;
  m_center = v;
  PictureChanged(this);
}

void TImage::SetProportional(bool v) {
  if (v == m_proportional) return;
  m_proportional = v;
  PictureChanged(this);
}

void TImage::SetTransparent(bool v) {
  if (v == m_transparent) return;
  m_transparent = v;
  PictureChanged(this);
}

void SizeToPicture(TControl& control, const TPicture& picture) {
  if (control.AutoSize() && picture.Width() > 0 && picture.Height() > 0)
    control.SetBounds(control.Left(), control.Top(), picture.Width(), picture.Height());
}

bool CanAutoSizeToPicture(const TControl& control, const TPicture& picture, int& newWidth, int& newHeight) {
  const int pw = picture.Width(), ph = picture.Height();
  // Returning here leaves newWidth and newHeight as the caller passed them in.
  if (control.ComponentState().Contains(csDesigning) && (pw <= 0 || ph <= 0)) return true;
  const TAlign align = control.Align();
  // A control aligned left or right takes only its width from the picture; its height is left
  // untouched.
  if (align == alNone || align == alLeft || align == alRight) newWidth = pw;
  if (align == alNone || align == alTop || align == alBottom) newHeight = ph;
  return true;
}

void TImage::PictureChanged(TObject*) {
  SizeToPicture(*this, *m_picture);
  Invalidate();
}

bool TImage::CanAutoSize(int& newWidth, int& newHeight) {
  return CanAutoSizeToPicture(*this, *m_picture, newWidth, newHeight);
}

// With stretch and proportional both on, small pictures are enlarged too; proportional alone only
// shrinks. A 400x200 picture in a 100x100 client area gives 40000 > 20000, so h = 200 * 100 / 400
// = 50 and w = 100; centred, the result is (0, 25, 100, 75). The products are 64-bit so that large
// sizes do not overflow int.
TRect TImage::DestRect() const {
  int w = m_picture->Width(), h = m_picture->Height();
  int cw = ClientWidth(), ch = ClientHeight();
  if (m_stretch || (m_proportional && (w > cw || h > ch))) {
    if (m_proportional && w > 0 && h > 0) {
      // Fit the longer side, then shrink further if the other still overflows.
      if (std::int64_t(w) * ch > std::int64_t(h) * cw) {
        h = int(std::int64_t(h) * cw / w);
        w = cw;
      } else {
        w = int(std::int64_t(w) * ch / h);
        h = ch;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  int x = 0, y = 0;
  if (m_center) {
    // Negative when the picture is wider than the client area, so its middle part shows.
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return TRect(x, y, x + w, y + h);
}

void TImage::Paint() {
  TGraphic* g = m_picture->Graphic();
  if (!g || g->Empty()) return;
  TCanvas* canvas = Canvas();
  TRect r = DestRect();
  auto* bmp = dynamic_cast<TBitmap*>(g);
  // A bitmap with an alpha channel in use skips keying, which would overwrite its alpha values.
  bool hasAlpha = bmp && bmp->PixelFormat() == pf32bit && bmp->AlphaFormat() != afIgnored;
  if (m_transparent && bmp && !hasAlpha)
    DrawKeyed(canvas, r, bmp);
  else
    canvas->StretchDraw(r, g);
}

void TImage::DrawKeyed(TCanvas* canvas, const TRect& rect, TBitmap* bitmap) {
  // A copy whose pixels of the transparent colour have alpha 0 and all others
  // alpha 255 is already premultiplied; drawing it blends the key away.
  TColor key = bitmap->TransparentColor();
  TBitmap keyed;
  keyed.Assign(bitmap);
  keyed.SetPixelFormat(pf32bit);
  for (int y = 0; y < keyed.Height(); ++y) {
    auto* p = static_cast<std::uint8_t*>(keyed.ScanLine(y));
    for (int x = 0; x < keyed.Width(); ++x, p += 4) {
      TColor c = win::RGB(p[2], p[1], p[0]);
      if (c == key) {
        // The colour bytes must be cleared along with alpha: in premultiplied form, leftover
        // colour would be added to the background.
        p[0] = p[1] = p[2] = p[3] = 0;
      } else {
        p[3] = 255;
      }
    }
  }
  keyed.SetAlphaFormat(afPremultiplied);
  canvas->StretchDraw(rect, &keyed);
}

}  // namespace vcl
