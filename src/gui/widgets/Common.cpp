#include "gui/widgets/Common.h"

#include "gui/graphics/image.h"
#include "gui/widgets/GsButton.h"
#include "gui/widgets/GsImage.h"
#include "platform/base/Module.h"

namespace gs {

// ---- Folder functions ------------------------------------------------------

// One lookup of the program's path for the whole tree lives in the platform;
// these are the kit's names for it.

std::u16string ModulePath() { return win::ProgramFilePath(); }

std::u16string FolderOf(std::u16string_view path) { return win::FolderOf(path); }

std::u16string ProgramFolder() { return win::ProgramFolder(); }

std::u16string ImageFolder() { return win::ProgramFolder() + u"image/"; }

// ---- Control factory ---------------------------------------------------------

GsButton* CreateImageButton(vcl::TWinControl* parent, vcl::TBitmap* background, GsButton*& button, int left, int top,
                            const std::array<std::u16string, 4>& paths, const char16_t* caption, const char16_t* hint) {
  button = new GsButton(parent);
  button->SetParent(parent);
  button->SetLeft(left);
  button->SetTop(top);

  // One picture is carried from state to state, so that a state without a
  // file of its own shows the picture of the state before it.
  vcl::TBitmap picture;
  GsButtonAppearance* appearance = button->Appearance();
  const int states[4] = {bsRaised, bsSunken, bsHovered, bsDisabled};
  for (int i = 0; i < 4; ++i) {
    if (!paths[std::size_t(i)].empty()) LoadImageFile(paths[std::size_t(i)], &picture);
    appearance->SetBitmap(states[i], &picture);
  }
  button->SetWidth(appearance->Raised()->Width());
  button->SetHeight(appearance->Raised()->Height());

  vcl::TFont* font = button->Font();
  font->SetName(u"Arial");
  font->SetHeight(15);
  font->SetColor(0xD2D2D2);
  button->SetInputBkgnd(background);

  GsButtonOuterGlowTextEffect* effect = button->TextEffect();
  effect->Hovered()->Font()->SetColor(0xFFFFFF);
  effect->Hovered()->Font()->SetHeight(15);
  effect->Disabled()->Font()->SetColor(0x474747);
  effect->Hovered()->SetOpacity(160);
  effect->Hovered()->SetRadius(0);
  effect->Sunken()->Font()->SetColor(0x8A8A8A);
  effect->Sunken()->SetOffsetX(1);
  effect->Sunken()->SetOffsetY(1);

  button->SetWordWrap(true);
  if (caption) button->SetCaption(caption);
  if (hint) {
    button->SetHint(hint);
    button->SetShowHint(true);
  }
  button->SetVisible(true);
  return button;
}

GsImage* CreateAlphaImage(vcl::TWinControl* parent, const std::u16string& path, int left, int top) {
  vcl::TBitmap picture;
  picture.SetPixelFormat(vcl::pf32bit);
  LoadImageFile(path, &picture);
  auto* image = new GsImage(parent);
  image->SetParent(parent);
  image->SetAutoSize(true);
  image->Picture()->Bitmap()->Assign(&picture);
  image->SetAlphaChannel(true);
  image->SetLeft(left);
  image->SetTop(top);
  image->SetVisible(true);
  return image;
}

}  // namespace gs
