#pragma once
// A windowless picture control that draws a 32-bit picture with its alpha
// channel over whatever lies behind it, optionally at a constant opacity.
#include "gui/widgets/GsWidget.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

namespace gs {

class GsImage : public vcl::TGraphicControl {
 public:
  explicit GsImage(vcl::TComponent* owner);
  ~GsImage() override;
  std::string ClassName() const override { return "GsImage"; }

  vcl::TPicture* Picture() const { return m_picture.get(); }
  void SetPicture(vcl::TPicture* picture);
  bool AlphaChannel() const { return m_alphaChannel; }
  void SetAlphaChannel(bool value);
  bool AlphaBlend() const { return m_alphaBlend; }
  void SetAlphaBlend(bool value);
  win::BYTE AlphaValue() const { return m_alphaValue; }
  void SetAlphaValue(win::BYTE value);
  GsAlphaFormat AlphaFormat() const { return m_alphaFormat; }
  void SetAlphaFormat(GsAlphaFormat value) { m_alphaFormat = value; }

  // A plain copy of the picture's top-left area of the control's size.
  virtual void CopyToBitmap(vcl::TBitmap* bitmap);
  // Blends the picture at the control's position into a bitmap in the
  // parent's client coordinates, premultiplied, at full opacity.
  virtual void DrawOnParent(vcl::TBitmap* bitmap, bool recurse);

 protected:
  bool CanAutoSize(int& newWidth, int& newHeight) override;
  void Paint() override;

 private:
  void PictureChanged(vcl::TObject* sender);
  vcl::TBitmap* PictureBitmap() const;

  std::unique_ptr<vcl::TPicture> m_picture;
  bool m_alphaChannel = true;
  bool m_alphaBlend = true;
  win::BYTE m_alphaValue = 255;
  GsAlphaFormat m_alphaFormat = gafPremultiplied;
};

}  // namespace gs
