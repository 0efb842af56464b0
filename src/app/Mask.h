#pragma once
// The mask: a borderless tool window laid exactly over the panel, showing the
// picture "popup_black_bg.png" stretched to the panel's size as a per-pixel
// alpha layer and clipped to the panel's window region, so that it covers
// exactly the visible shape of the panel. The plug-in asks for it while it
// shows something modal of its own.
//
// CMaskControl makes and destroys the mask; there is at most one at a time.
// The mask form is also owned, as a component, by the panel it covers: when
// the panel goes first, the form tells CMaskControl that it is gone, so it is
// destroyed exactly once whichever owner goes first.
#include "gui/util/TShapedForm.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

#include <memory>

namespace vcl {
class TImage;
}

class TMaskForm : public vcl::TForm {
 public:
  // Covers the screen rectangle (x, y, width, height). Throws when the
  // picture file cannot be opened.
  TMaskForm(vcl::TComponent* owner, int x, int y, int width, int height);
  ~TMaskForm() override;
  std::string ClassName() const override { return "TMaskForm"; }

  // Stretches the picture to width x height and shows it.
  void ResizeMask(int width, int height);

  // The window the next mask covers; its region is copied and it becomes the
  // mask window's owner.
  static void SetOwnerWindow(win::HWND owner);
  static win::HWND GetOwnerWindow();

 protected:
  void CreateParams(vcl::TCreateParams& params) override;

 private:
  void ApplyDesignedProperties();
  void CopyOwnerRegion();

  gs::TPerPixelLayeredFormMaker m_maker;
  vcl::TImage* m_image = nullptr;
  std::unique_ptr<vcl::TBitmap> m_source;
};

class CMaskControl {
 public:
  // Lays a new mask over `owner` (the panel); a mask already shown is replaced.
  // Nothing happens while the owner's window is not visible.
  void ShowMask(vcl::TWinControl* owner);
  // Destroys the mask, if any.
  void HideMask();
  // The mask currently shown, or null.
  TMaskForm* MaskForm() const { return m_maskForm; }

 private:
  friend class TMaskForm;
  // The form is being destroyed (by HideMask or by its owner).
  void MaskDestroyed(TMaskForm* form);

  TMaskForm* m_maskForm = nullptr;
};

// The process-wide mask control, created on the first call and never destroyed.
CMaskControl* GetMaskControl();
