#include "gui/widgets/Common.h"

#include <memory>

#include "gui/graphics/image.h"
#include "gui/widgets/GsButton.h"
#include "gui/widgets/GsImage.h"
#include "platform/base/Module.h"

namespace gs {

// ---- Folder functions ------------------------------------------------------

std::u16string ModulePathFrom(const std::function<std::uint32_t(char16_t*, std::uint32_t)>& query) {
  // Paths have no fixed limit here; the doubling stops at a size no real path
  // reaches so that a misbehaving source cannot grow the buffer forever.
  constexpr std::uint32_t kLimit = 1u << 20;
  std::uint32_t n = 128;
  for (;;) {
    auto buffer = std::make_unique<char16_t[]>(n);
    const std::uint32_t r = query(buffer.get(), n);
    if (r == n && n < kLimit) {
      n *= 2;
      continue;
    }
    if (r == 0 || r > n) return {};
    // The text up to the terminating NUL (a cut path at the limit has one at
    // its last unit).
    buffer[n - 1] = 0;
    return std::u16string(buffer.get());
  }
}

std::u16string ModulePath() {
  return ModulePathFrom([](char16_t* buffer, std::uint32_t size) {
    return win::GetModuleFileNameW(nullptr, buffer, size);
  });
}

std::u16string FolderOf(std::u16string_view path) {
  if (const auto slash = path.rfind(u'/'); slash != std::u16string_view::npos)
    return std::u16string(path.substr(0, slash + 1));
  if (const auto colon = path.find(u':'); colon != std::u16string_view::npos)
    return std::u16string(path.substr(0, colon + 1));
  return {};
}

std::u16string ProgramFolder() { return FolderOf(ModulePath()); }

std::u16string ImageFolder() { return ProgramFolder() + u"image/"; }

// ---- Control factory ---------------------------------------------------------

GsButton* CreateImageButton(vcl::TWinControl* parent, vcl::TBitmap* background, GsButton*& button, int left, int top,
                            const std::array<std::u16string, 4>& paths, const char16_t* caption,
                            const char16_t* hint) {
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
