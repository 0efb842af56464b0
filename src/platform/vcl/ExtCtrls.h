#pragma once
// TImage: a graphic control that shows a picture, at its own size or
// stretched, centred or proportional, optionally with a transparent colour.
#include "platform/vcl/Controls.h"

#include <memory>

namespace vcl {

// The size rules of a control that shows a picture at the picture's own size,
// shared by TImage and the kit's alpha image.
// A changed picture: with AutoSize on, the control takes the picture's size
// (an empty picture leaves it as it is).
void SizeToPicture(TControl& control, const TPicture& picture);
// CanAutoSize: the picture's width, height or both as the control's alignment
// lets it choose them; in a designer an empty picture keeps the control's size,
// so that it can still be seen. Always true.
bool CanAutoSizeToPicture(const TControl& control, const TPicture& picture, int& newWidth, int& newHeight);

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);
  ~TImage() override;
  std::string ClassName() const override { return "TImage"; }

  TPicture* Picture() const { return m_picture.get(); }
  // Copies `picture` into the image's own picture.
  void SetPicture(TPicture* picture) { m_picture->Assign(picture); }
  bool Stretch() const { return m_stretch; }
  void SetStretch(bool v);
  bool Center() const { return m_center; }
  void SetCenter(bool v);
  // Scales a picture larger than the control down, keeping its aspect.
  bool Proportional() const { return m_proportional; }
  void SetProportional(bool v);
  // A bitmap without an alpha channel leaves its transparent colour (the
  // bitmap's TransparentColor) undrawn.
  bool Transparent() const { return m_transparent; }
  void SetTransparent(bool v);

  // Where the picture goes in the client area.
  TRect DestRect() const;

 protected:
  void Paint() override;
  bool CanAutoSize(int& newWidth, int& newHeight) override;
  virtual void PictureChanged(TObject* sender);

 private:
  void DrawKeyed(TCanvas* canvas, const TRect& rect, TBitmap* bitmap);

  std::unique_ptr<TPicture> m_picture;
  bool m_stretch = false;
  bool m_center = false;
  bool m_proportional = false;
  bool m_transparent = false;
};

}  // namespace vcl
