#pragma once
// Form makers give a borderless form the look of one image control on it, and
// drag delegates let the user move such a form by pressing on that image.
//
// TShapedFormMaker attaches to an image that sits on a form: it sizes the
// form's client area to the image, stops the form from erasing its background
// (the image covers it), optionally makes the image a drag handle and leaves
// the shaping itself to its subclass. TPerPixelLayeredFormMaker shows the
// image's bitmap as the form's layered-window content. Once attached, a maker
// stays attached until it is destroyed.
//
// The region builder that clips a form to a picture's shape instead
// (CreateRegionFromBitmap) is declared in RegionFromBitmap.h, included here.
#include "gui/util/LayeredWindow.h"
#include "gui/util/RegionFromBitmap.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

#include <memory>

namespace vcl {
class TImage;
}

namespace gs {

// ---- drag delegates ------------------------------------------------------------

// Watches one control's mouse presses and moves one window. A delegate is
// attached to at most one control at a time; it may be attached again after
// Detach, to the same or another control.
class TDragDelegate {
 public:
  TDragDelegate() = default;
  virtual ~TDragDelegate() = default;
  TDragDelegate(const TDragDelegate&) = delete;
  TDragDelegate& operator=(const TDragDelegate&) = delete;

  // A second attach without a detach is a programming error.
  void Attach(vcl::TWinControl* window, vcl::TControl* control);
  // Stops watching; the window is remembered until the next attach.
  void Detach();
  bool IsAttached() const { return m_control != nullptr; }

 protected:
  virtual void Hook(vcl::TControl* control) = 0;
  virtual void Unhook(vcl::TControl* control) = 0;

  vcl::TControl* m_control = nullptr;
  vcl::TWinControl* m_window = nullptr;
};

// A left press on the watched control starts the window system's interactive
// move of the window, as a press on the window's caption would; the control's
// previous OnMouseDown handler still runs for every press, after the move.
class TNormalDrag : public TDragDelegate {
 public:
  // Detaches first, so the control never keeps a handler into a dead delegate.
  ~TNormalDrag() override;

  void OnControlMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);

 protected:
  void Hook(vcl::TControl* control) override;
  void Unhook(vcl::TControl* control) override;

 private:
  vcl::TMouseEvent m_savedOnMouseDown;
};

// ---- form makers ------------------------------------------------------------------

class TShapedFormMaker {
 public:
  TShapedFormMaker() = default;
  // Gives the form its window procedure back and destroys the drag delegate;
  // the form keeps its shape.
  virtual ~TShapedFormMaker();
  TShapedFormMaker(const TShapedFormMaker&) = delete;
  TShapedFormMaker& operator=(const TShapedFormMaker&) = delete;

  // Shapes the form the image sits on (its nearest parent form) after the
  // image. False when there is no image or no form; the maker then stays
  // unattached. Attaching an attached maker is a programming error.
  bool Attach(vcl::TImage* image);
  bool IsAttached() const { return m_form && m_image; }
  // Sizes the form again and re-applies the shape; owners call it after they
  // change the image's bitmap or the form's size.
  void Refresh();

  void SetDraggable(bool draggable);
  bool IsDraggable() const { return m_draggable; }

  vcl::TForm* GetForm() const { return m_form; }
  vcl::TImage* GetImage() const { return m_image; }

  // Gives the form the image's shape.
  virtual void ApplyToForm(vcl::TForm* form, vcl::TImage* image) = 0;
  // Returns the form to normal painting.
  virtual void RestoreForm(vcl::TForm* form) = 0;
  // Checks the form's design and fits its client area to the image.
  virtual void PrepareForm();
  virtual void SetTransparentColor(vcl::TColor color) = 0;
  virtual vcl::TColor GetTransparentColor() const = 0;

 protected:
  vcl::TForm* m_form = nullptr;
  vcl::TImage* m_image = nullptr;

 private:
  void EnableDragging();
  void DisableDragging();
  void HookWindowProc();
  void FormWindowProc(vcl::TMessage& message);

  std::unique_ptr<TDragDelegate> m_drag;
  vcl::TWndMethod m_savedWindowProc;
  bool m_draggable = true;
};

class TPerPixelLayeredFormMaker : public TShapedFormMaker {
 public:
  // Colour-key mode starts on.
  TPerPixelLayeredFormMaker();
  ~TPerPixelLayeredFormMaker() override;

  // The form's colour becomes the key; the image's bitmap becomes the layer.
  void ApplyToForm(vcl::TForm* form, vcl::TImage* image) override;
  void RestoreForm(vcl::TForm* form) override;
  void SetTransparentColor(vcl::TColor color) override;
  vcl::TColor GetTransparentColor() const override;

  // Each setter does nothing for the current value; a new value is stored and,
  // while attached, applied.
  void SetColorKeyEnabled(bool on);
  bool IsColorKeyEnabled() const { return m_windowMaker->IsColorKeyEnabled(); }
  void SetClickThrough(bool on);
  bool IsClickThrough() const { return m_windowMaker->IsClickThrough(); }
  void SetConstantAlphaEnabled(bool on);
  bool IsConstantAlphaEnabled() const { return m_windowMaker->IsConstantAlphaEnabled(); }
  void SetConstantAlpha(win::BYTE alpha);
  win::BYTE GetConstantAlpha() const { return m_windowMaker->GetConstantAlpha(); }
  void SetPerPixelAlphaEnabled(bool on);
  bool IsPerPixelAlphaEnabled() const { return m_windowMaker->IsPerPixelAlphaEnabled(); }

 private:
  void ReapplyIfAttached();

  std::unique_ptr<TPerPixelLayeredWindowMaker> m_windowMaker;
};

}  // namespace gs
