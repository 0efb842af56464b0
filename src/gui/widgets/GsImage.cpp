/*
 * Draws a picture stretched over the control's rectangle, choosing between a plain stretch and two
 * blending helpers by the alpha settings and the bitmap's pixel format. Picture changes and the
 * alpha setters defined here lead to one handler, which refits the control and requests a repaint;
 * Paint then reads the settings afresh. The two bitmap exports bypass those settings.
 */
#include "gui/widgets/GsImage.h"

#include "gui/graphics/image.h"
#include "platform/vcl/ExtCtrls.h"

namespace gs {

using vcl::TBitmap;

GsImage::GsImage(vcl::TComponent* owner) : vcl::TGraphicControl(owner), m_picture(std::make_unique<vcl::TPicture>()) {
  m_picture->OnChange = vcl::Bind<&GsImage::PictureChanged>(this);
}

GsImage::~GsImage() { m_picture.reset(); }

TBitmap* GsImage::PictureBitmap() const { return m_picture->Bitmap(); }

void GsImage::SetPicture(vcl::TPicture* picture) { m_picture->Assign(picture); }

void GsImage::SetAlphaChannel(bool value) {
  if (value == m_alphaChannel) return;
  m_alphaChannel = value;
  PictureChanged(this);
}

void GsImage::SetAlphaBlend(bool value) {
  if (value == m_alphaBlend) return;
  m_alphaBlend = value;
  PictureChanged(this);
}

void GsImage::SetAlphaValue(win::BYTE value) {
  if (value == m_alphaValue) return;
  m_alphaValue = value;
  // Paint uses the value only while blending is on, so storing it with blending off needs no
  // repaint.
  if (m_alphaBlend) PictureChanged(this);
}

void GsImage::PictureChanged(vcl::TObject*) {
  vcl::SizeToPicture(*this, *m_picture);
  Invalidate();
}

bool GsImage::CanAutoSize(int& newWidth, int& newHeight) {
  return vcl::CanAutoSizeToPicture(*this, *m_picture, newWidth, newHeight);
}

void GsImage::Paint() {
  TBitmap* b = PictureBitmap();
  if (Width() == 0 || Height() == 0 || b->Width() == 0 || b->Height() == 0) return;
  vcl::TCanvas* canvas = Canvas();
  const vcl::TRect r(0, 0, Width(), Height());
  const vcl::TPoint origin(0, 0);
  // Blending needs an alpha value in each pixel, so a 24-bit picture is simply stretched even with
  // the alpha channel switched on.
  if (!m_alphaChannel || b->PixelFormat() != vcl::pf32bit) {
    canvas->StretchDraw(r, b);
  } else if (!m_alphaBlend) {
    BlendOntoCanvas(canvas, r, b, origin, 255);
  } else if (m_alphaFormat == gafPremultiplied) {
    AlphaBlendOntoCanvas(canvas, r, b, origin, m_alphaValue);
  } else {
    BlendOntoCanvas(canvas, r, b, origin, m_alphaValue);
  }
}

void GsImage::CopyToBitmap(TBitmap* bitmap) {
  CopyBitmapToCanvas(bitmap->Canvas(), vcl::TRect(0, 0, Width(), Height()), PictureBitmap(), vcl::TPoint(0, 0));
}

void GsImage::DrawOnParent(TBitmap* bitmap, bool) {
  AlphaBlendBitmapClipped(bitmap, vcl::TRect(Left(), Top(), Left() + Width(), Top() + Height()), PictureBitmap(),
                          vcl::TPoint(0, 0), 255);
}

}  // namespace gs
