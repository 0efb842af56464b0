// The widget kit for C callers. Controls are kept in a table under integer
// handles; each entry remembers its kind and the panel it sits on, so that a
// panel's destruction takes its controls' entries with it and a stale handle
// finds nothing.
#include "capi/CApi.h"

#include "gui/graphics/image.h"
#include "gui/widgets/GsButton.h"
#include "gui/widgets/GsImage.h"
#include "gui/widgets/GsLabel.h"
#include "gui/widgets/Common.h"
#include "platform/base/Strings.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

#include <array>
#include <map>
#include <memory>

namespace {

// The tag is what makes the downcast in As valid: an entry holds a plain TControl pointer, so the
// kind given to Add must match the class of the object.
enum class Kind { Panel, Button, Label, Image };

// A panel: a child window that draws its background and hosts kit controls.
class KitPanel : public vcl::TCustomControl {
 public:
  // csAcceptsControls marks the panel as a container, since buttons, labels and images are
  // parented to it.
  explicit KitPanel(vcl::TComponent* owner) : vcl::TCustomControl(owner) {
    SetControlStyle(ControlStyle() + vcl::csAcceptsControls);
  }
  std::string ClassName() const override { return "VlKitPanel"; }

  // Hands out the live bitmap, not a copy. Nothing here repaints when it changes, so whoever
  // alters it calls Invalidate, as VlPanelSetBackground does.
  vcl::TBitmap* Background() { return &m_background; }
  void SetColor(COLORREF color) {
    m_color = color;
    Invalidate();
  }

 protected:
  // The colour goes down first over the whole client area, then the picture at its own size from
  // the top left corner. The colour therefore shows wherever the picture does not reach or is
  // transparent, and alone when there is no picture.
  void Paint() override {
    vcl::TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(vcl::TColor(m_color));
    canvas->FillRect(ClientRect());
    if (!m_background.Empty()) canvas->Draw(0, 0, &m_background);
  }

 private:
  vcl::TBitmap m_background;
  COLORREF m_color = 0;
};

// What a control's OnClick event needs to call back into C. The event keeps the raw address of
// this object, so it must stay put and alive for as long as the handler is attached.
struct Click {
  VlClickProc proc = nullptr;
  void* data = nullptr;
  VLCONTROL handle = 0;
};

// One table row. The control pointer is not a smart pointer: erasing a row does not delete the
// control, and VlControlDestroy does that in a separate step.
struct Entry {
  Kind kind;
  vcl::TControl* control;
  VLCONTROL panel;  // 0 for panels
  // Held by pointer so that the address given to OnClick is fixed wherever the entry itself lives;
  // null until a click procedure is set.
  std::unique_ptr<Click> click;
};

std::map<VLCONTROL, Entry>& Table() {
  static auto* table = new std::map<VLCONTROL, Entry>;  // never destroyed, like the kit's singletons
  return *table;
}
// Starts at 1 because 0 has two other meanings: a failed call, and "no panel" in Entry::panel.
VLCONTROL g_next = 1;

// Registers a control that has already been built and returns its handle. The panel handle is
// stored, not the panel pointer, so that VlControlDestroy can match rows against the handle it was
// given.
VLCONTROL Add(Kind kind, vcl::TControl* control, VLCONTROL panel) {
  VLCONTROL handle = g_next++;
  // When the counter wraps round to 0 that value is skipped, since callers read it as failure.
  if (handle == 0) handle = g_next++;
  Table().emplace(handle, Entry{kind, control, panel, nullptr});
  return handle;
}

// The pointer stays good while other entries come and go, because a std::map does not move its
// nodes. It dies with its own entry, so read what is needed before erasing.
Entry* Find(VLCONTROL handle) {
  auto it = Table().find(handle);
  return it == Table().end() ? nullptr : &it->second;
}

// Typed lookup: an unknown handle and a handle of another kind both give null, so passing a
// label's handle to a button function fails cleanly instead of casting to the wrong class.
template <class T>
T* As(VLCONTROL handle, Kind kind) {
  Entry* e = Find(handle);
  return e && e->kind == kind ? static_cast<T*>(e->control) : nullptr;
}

// For operations that TControl itself offers, where the kind does not matter; panels are found
// too.
vcl::TControl* AnyControl(VLCONTROL handle) {
  Entry* e = Find(handle);
  return e ? e->control : nullptr;
}

// Bridges the toolkit's event to the C procedure. The object argument is the Click registered in
// VlControlSetOnClick, and the sender is ignored because the Click already carries the handle.
void ClickThunk(void* object, vcl::TObject*) {
  const Click* click = static_cast<const Click*>(object);
  if (click->proc) click->proc(click->handle, click->data);
}

// A picture file into a 32-bit premultiplied bitmap (empty when it cannot be read).
void LoadPicture(std::u16string_view path, vcl::TBitmap* picture) {
  // The format is set even when nothing is loaded. With a null or empty path the bitmap stays
  // empty, which is how VlImageSetPictureW and VlImageSetPictureA clear an image.
  picture->SetPixelFormat(vcl::pf32bit);
  if (!path.empty()) gs::LoadImageFile(path, picture);
}

// Sets the four state pictures and then resizes the button to the raised one. The true it returns
// means the button was found, not that the files could be read.
bool SetButtonPictures(gs::GsButton* button, const std::array<std::u16string, 4>& paths) {
  vcl::TBitmap picture;
  gs::GsButtonAppearance* appearance = button->Appearance();
  // The order must match the one Paths builds: raised, sunken, hovered, disabled.
  const int states[4] = {gs::bsRaised, gs::bsSunken, gs::bsHovered, gs::bsDisabled};
  for (int i = 0; i < 4; ++i) {
    // One bitmap serves all four rounds, so an empty path repeats the picture before it. With
    // raised "a", sunken "b" and the other two empty, hovered and disabled both get "b"; with
    // raised alone, all four states look the same.
    if (!paths[std::size_t(i)].empty()) gs::LoadImageFile(paths[std::size_t(i)], &picture);
    // The same local bitmap is passed each time and is gone after the return, so the appearance
    // must keep its own copy of the pixels, not this pointer.
    appearance->SetBitmap(states[i], &picture);
  }
  // Done after the loop, because the raised picture has to be in the appearance before its size
  // can be read.
  button->SetWidth(appearance->Raised()->Width());
  button->SetHeight(appearance->Raised()->Height());
  return true;
}

// Shared by the A and W entry points. A null caption is passed on as null and an empty one as an
// empty string, so CreateImageButton can tell them apart.
VLCONTROL MakeButton(VLCONTROL panelHandle, int x, int y, const std::array<std::u16string, 4>& paths,
                     const std::u16string* caption) {
  KitPanel* panel = As<KitPanel>(panelHandle, Kind::Panel);
  if (!panel) return 0;
  gs::GsButton* button = nullptr;
  // The button variable is filled in by this call and then registered below. The panel's live
  // background bitmap goes along with the panel.
  gs::CreateImageButton(panel, panel->Background(), button, x, y, paths, caption ? caption->c_str() : nullptr, nullptr);
  return Add(Kind::Button, button, panelHandle);
}

// The label is both owned by the panel, which ends its life, and parented to it, which makes it
// appear there.
VLCONTROL MakeLabel(VLCONTROL panelHandle, int x, int y, std::u16string_view caption) {
  KitPanel* panel = As<KitPanel>(panelHandle, Kind::Panel);
  if (!panel) return 0;
  auto* label = new gs::GsLabel(panel);
  label->SetParent(panel);
  label->SetTransparent(true);
  // No width or height is taken from the caller: the label sizes itself to its caption and font.
  label->SetAutoSize(true);
  label->SetLeft(x);
  label->SetTop(y);
  label->SetCaption(caption);
  label->SetVisible(true);
  return Add(Kind::Label, label, panelHandle);
}

// The panel is checked before the image is made, so a bad handle creates nothing and returns 0.
VLCONTROL MakeImage(VLCONTROL panelHandle, int x, int y, const std::u16string& path) {
  KitPanel* panel = As<KitPanel>(panelHandle, Kind::Panel);
  if (!panel) return 0;
  return Add(Kind::Image, gs::CreateAlphaImage(panel, path, x, y), panelHandle);
}

// Loads into a temporary first and then assigns, so the old picture is replaced as a whole. Like
// SetButtonPictures, it returns true whatever became of the file.
bool SetImagePicture(gs::GsImage* image, std::u16string_view path) {
  vcl::TBitmap picture;
  LoadPicture(path, &picture);
  image->Picture()->Bitmap()->Assign(&picture);
  return true;
}

// Changes part of a font: a null face keeps the name and a height of 0 or less keeps the height.
// Bold has no "keep" value, so a call meant to change just the face must still pass the wanted
// weight. Other styles, such as italic, are left alone.
bool SetFont(vcl::TControl* control, const std::u16string* face, int height, BOOL bold) {
  vcl::TFont* font = control->Font();
  if (face) font->SetName(*face);
  if (height > 0) font->SetHeight(height);
  vcl::TFontStyles styles = font->Style();
  if (bold)
    styles = styles + vcl::fsBold;
  else
    styles = styles - vcl::fsBold;
  font->SetStyle(styles);
  return true;
}

// Copies the texts, with null becoming an empty string, which SetButtonPictures takes as "no file
// for this state".
std::array<std::u16string, 4> Paths(LPCWSTR a, LPCWSTR b, LPCWSTR c, LPCWSTR d) {
  return {std::u16string(capi::View(a)), std::u16string(capi::View(b)), std::u16string(capi::View(c)),
          std::u16string(capi::View(d))};
}

std::array<std::u16string, 4> Paths(LPCSTR a, LPCSTR b, LPCSTR c, LPCSTR d) {
  return {capi::Widen(a), capi::Widen(b), capi::Widen(c), capi::Widen(d)};
}

}  // namespace

extern "C" {

// Creates a panel inside a window of the caller's. It has no owner component and its table row
// records panel 0, so it lives until VlControlDestroy is called on its handle.
VLCONTROL VlPanelCreate(HWND parent, int x, int y, int width, int height) {
  return capi::Guard("VlPanelCreate", VLCONTROL(0), [&]() -> VLCONTROL {
    // Checked before anything is allocated, so a refused call leaves nothing to clean up. A width
    // or height of 0 is allowed.
    if (!win::IsWindow(win::HWND(parent)) || width < 0 || height < 0) return 0;
    auto* panel = new KitPanel(nullptr);
    // The parent window has to be known before HandleNeeded, since a child window is created
    // inside its parent.
    panel->SetParentWindow(win::HWND(parent));
    panel->SetBounds(x, y, width, height);
    panel->SetVisible(true);
    // Creates the window now instead of on first use, so that VlControlWindow has a real handle to
    // give out at once.
    panel->HandleNeeded();
    return Add(Kind::Panel, panel, 0);
  });
}

BOOL VlPanelSetBackground(VLCONTROL handle, HBITMAP bitmap) {
  return capi::Guard("VlPanelSetBackground", BOOL(0), [&]() -> BOOL {
    KitPanel* panel = As<KitPanel>(handle, Kind::Panel);
    if (!panel) return win::FALSE;
    if (!bitmap) {
      // A null bitmap removes the picture; Paint then finds the background empty and draws the
      // colour alone.
      panel->Background()->Assign(nullptr);
    } else {
      // The type is checked before a TBitmap is wrapped round the handle, so some other GDI object
      // is refused and the present background stays.
      if (win::GetObjectType(win::HGDIOBJ(bitmap)) != win::OBJ_BITMAP) return win::FALSE;
      // A copy: the caller keeps (and may delete) its bitmap.
      vcl::TBitmap source;
      // For the moment source acts as owner of the caller's bitmap; this lasts just long enough to
      // copy from it.
      source.SetHandle(win::HBITMAP(bitmap));
      panel->Background()->Assign(&source);
      // Gives the handle back before source goes out of scope. Without this its destructor would
      // delete the caller's bitmap.
      source.ReleaseHandle();
    }
    panel->Invalidate();
    return win::TRUE;
  });
}

BOOL VlPanelSetColor(VLCONTROL handle, COLORREF color) {
  return capi::Guard("VlPanelSetColor", BOOL(0), [&]() -> BOOL {
    KitPanel* panel = As<KitPanel>(handle, Kind::Panel);
    if (!panel) return win::FALSE;
    panel->SetColor(color);
    return win::TRUE;
  });
}

VLCONTROL VlButtonCreateW(VLCONTROL panel, int x, int y, LPCWSTR raised, LPCWSTR sunken, LPCWSTR hovered,
                          LPCWSTR disabled, LPCWSTR caption) {
  return capi::Guard("VlButtonCreateW", VLCONTROL(0), [&] {
    // Kept in a local because MakeButton gets its address. The test for null has to look at
    // caption itself, since View turns null into an empty text.
    const std::u16string text(capi::View(caption));
    return MakeButton(panel, x, y, Paths(raised, sunken, hovered, disabled), caption ? &text : nullptr);
  });
}

VLCONTROL VlButtonCreateA(VLCONTROL panel, int x, int y, LPCSTR raised, LPCSTR sunken, LPCSTR hovered, LPCSTR disabled,
                          LPCSTR caption) {
  return capi::Guard("VlButtonCreateA", VLCONTROL(0), [&] {
    const std::u16string text = capi::Widen(caption);
    return MakeButton(panel, x, y, Paths(raised, sunken, hovered, disabled), caption ? &text : nullptr);
  });
}

BOOL VlButtonSetPicturesW(VLCONTROL handle, LPCWSTR raised, LPCWSTR sunken, LPCWSTR hovered, LPCWSTR disabled) {
  return capi::Guard("VlButtonSetPicturesW", BOOL(0), [&]() -> BOOL {
    gs::GsButton* button = As<gs::GsButton>(handle, Kind::Button);
    // The lookup result is tested first, so a stale handle or one of another kind returns 0
    // without touching any file.
    return button && SetButtonPictures(button, Paths(raised, sunken, hovered, disabled));
  });
}

BOOL VlButtonSetPicturesA(VLCONTROL handle, LPCSTR raised, LPCSTR sunken, LPCSTR hovered, LPCSTR disabled) {
  return capi::Guard("VlButtonSetPicturesA", BOOL(0), [&]() -> BOOL {
    gs::GsButton* button = As<gs::GsButton>(handle, Kind::Button);
    return button && SetButtonPictures(button, Paths(raised, sunken, hovered, disabled));
  });
}

VLCONTROL VlLabelCreateW(VLCONTROL panel, int x, int y, LPCWSTR caption) {
  return capi::Guard("VlLabelCreateW", VLCONTROL(0), [&] { return MakeLabel(panel, x, y, capi::View(caption)); });
}

VLCONTROL VlLabelCreateA(VLCONTROL panel, int x, int y, LPCSTR caption) {
  // Widen's temporary string lives until the whole call has returned, so the view MakeLabel
  // receives stays valid throughout. MakeLabel must not keep that view.
  return capi::Guard("VlLabelCreateA", VLCONTROL(0), [&] { return MakeLabel(panel, x, y, capi::Widen(caption)); });
}

BOOL VlLabelSetGlow(VLCONTROL handle, COLORREF color, BYTE opacity, UINT radius, BYTE spread) {
  return capi::Guard("VlLabelSetGlow", BOOL(0), [&]() -> BOOL {
    gs::GsLabel* label = As<gs::GsLabel>(handle, Kind::Label);
    if (!label) return win::FALSE;
    gs::GsRadiation* glow = label->Radiation();
    glow->SetColor(vcl::TColor(color));
    glow->SetOpacity(opacity);
    glow->SetRadius(radius);
    glow->SetSpread(spread);
    return win::TRUE;
  });
}

VLCONTROL VlImageCreateW(VLCONTROL panel, int x, int y, LPCWSTR path) {
  return capi::Guard("VlImageCreateW", VLCONTROL(0),
                     [&] { return MakeImage(panel, x, y, std::u16string(capi::View(path))); });
}

VLCONTROL VlImageCreateA(VLCONTROL panel, int x, int y, LPCSTR path) {
  return capi::Guard("VlImageCreateA", VLCONTROL(0), [&] { return MakeImage(panel, x, y, capi::Widen(path)); });
}

BOOL VlImageSetPictureW(VLCONTROL handle, LPCWSTR path) {
  return capi::Guard("VlImageSetPictureW", BOOL(0), [&]() -> BOOL {
    gs::GsImage* image = As<gs::GsImage>(handle, Kind::Image);
    return image && SetImagePicture(image, capi::View(path));
  });
}

BOOL VlImageSetPictureA(VLCONTROL handle, LPCSTR path) {
  return capi::Guard("VlImageSetPictureA", BOOL(0), [&]() -> BOOL {
    gs::GsImage* image = As<gs::GsImage>(handle, Kind::Image);
    return image && SetImagePicture(image, capi::Widen(path));
  });
}

BOOL VlControlSetCaptionW(VLCONTROL handle, LPCWSTR caption) {
  return capi::Guard("VlControlSetCaptionW", BOOL(0), [&]() -> BOOL {
    // Any kind of control will do here, a panel included. A null caption sets an empty one.
    vcl::TControl* control = AnyControl(handle);
    if (!control) return win::FALSE;
    control->SetCaption(capi::View(caption));
    return win::TRUE;
  });
}

BOOL VlControlSetCaptionA(VLCONTROL handle, LPCSTR caption) {
  return capi::Guard("VlControlSetCaptionA", BOOL(0), [&]() -> BOOL {
    vcl::TControl* control = AnyControl(handle);
    if (!control) return win::FALSE;
    control->SetCaption(capi::Widen(caption));
    return win::TRUE;
  });
}

// Returns the length of the whole caption, not of the part copied: "Hello" into a buffer of 3
// stores "He" and returns 5. A result of size or more thus means the text was cut, and a null
// buffer can be used to ask for the length.
int VlControlGetCaptionW(VLCONTROL handle, LPWSTR buffer, int size) {
  return capi::Guard("VlControlGetCaptionW", 0, [&]() -> int {
    vcl::TControl* control = AnyControl(handle);
    if (!control) return 0;
    capi::CopyOut(control->Caption(), buffer, size);
    return int(control->Caption().size());
  });
}

BOOL VlControlSetFontW(VLCONTROL handle, LPCWSTR face, int height, BOOL bold) {
  return capi::Guard("VlControlSetFontW", BOOL(0), [&]() -> BOOL {
    vcl::TControl* control = AnyControl(handle);
    // The view is copied into a string because SetFont takes a pointer to one; null is passed on
    // separately so that "no face given" keeps the present name.
    const std::u16string name(capi::View(face));
    return control && SetFont(control, face ? &name : nullptr, height, bold);
  });
}

BOOL VlControlSetFontA(VLCONTROL handle, LPCSTR face, int height, BOOL bold) {
  return capi::Guard("VlControlSetFontA", BOOL(0), [&]() -> BOOL {
    vcl::TControl* control = AnyControl(handle);
    const std::u16string name = capi::Widen(face);
    return control && SetFont(control, face ? &name : nullptr, height, bold);
  });
}

BOOL VlControlSetTextColor(VLCONTROL handle, COLORREF color) {
  return capi::Guard("VlControlSetTextColor", BOOL(0), [&]() -> BOOL {
    vcl::TControl* control = AnyControl(handle);
    if (!control) return win::FALSE;
    control->Font()->SetColor(vcl::TColor(color));
    return win::TRUE;
  });
}

BOOL VlControlSetBounds(VLCONTROL handle, int x, int y, int width, int height) {
  return capi::Guard("VlControlSetBounds", BOOL(0), [&]() -> BOOL {
    vcl::TControl* control = AnyControl(handle);
    // Negative sizes are refused as in VlPanelCreate, while x and y may be negative.
    if (!control || width < 0 || height < 0) return win::FALSE;
    control->SetBounds(x, y, width, height);
    return win::TRUE;
  });
}

// Right and bottom lie one past the control: left 10 and width 30 give right 40. To feed the
// result back into VlControlSetBounds, pass right - left as the width.
BOOL VlControlGetBounds(VLCONTROL handle, ::RECT* bounds) {
  return capi::Guard("VlControlGetBounds", BOOL(0), [&]() -> BOOL {
    vcl::TControl* control = AnyControl(handle);
    if (!control || !bounds) return win::FALSE;
    *bounds =
        ::RECT{control->Left(), control->Top(), control->Left() + control->Width(), control->Top() + control->Height()};
    return win::TRUE;
  });
}

BOOL VlControlSetVisible(VLCONTROL handle, BOOL visible) {
  return capi::Guard("VlControlSetVisible", BOOL(0), [&]() -> BOOL {
    vcl::TControl* control = AnyControl(handle);
    if (!control) return win::FALSE;
    control->SetVisible(visible != 0);
    return win::TRUE;
  });
}

BOOL VlControlSetEnabled(VLCONTROL handle, BOOL enabled) {
  return capi::Guard("VlControlSetEnabled", BOOL(0), [&]() -> BOOL {
    vcl::TControl* control = AnyControl(handle);
    if (!control) return win::FALSE;
    control->SetEnabled(enabled != 0);
    return win::TRUE;
  });
}

BOOL VlControlSetOnClick(VLCONTROL handle, VlClickProc proc, void* data) {
  return capi::Guard("VlControlSetOnClick", BOOL(0), [&]() -> BOOL {
    Entry* entry = Find(handle);
    if (!entry) return win::FALSE;
    if (!proc) {
      // The event is detached before the Click it points to is freed; the other order would leave
      // OnClick holding a dead address for a moment.
      entry->control->OnClick = nullptr;
      entry->click.reset();
      return win::TRUE;
    }
    // A second call reuses the Click already there and overwrites its contents, so the address
    // held by the event does not change.
    if (!entry->click) entry->click = std::make_unique<Click>();
    *entry->click = Click{proc, data, handle};
    entry->control->OnClick = vcl::TNotifyEvent(entry->click.get(), &ClickThunk);
    return win::TRUE;
  });
}

// Controls without a window of their own give 0, the same answer as an unknown handle.
HWND VlControlWindow(VLCONTROL handle) {
  return capi::Guard("VlControlWindow", HWND(0), [&]() -> HWND {
    Entry* entry = Find(handle);
    // IsWindowed is what permits the cast to TWinControl below, so it has to be tested first.
    if (!entry || !entry->control->IsWindowed()) return 0;
    return static_cast<vcl::TWinControl*>(entry->control)->Handle().Id();
  });
}

// Removes the table rows first and deletes the object last, so that handles already find nothing
// while destructors run. A control on a panel can also be destroyed alone; the panel and its other
// controls stay.
BOOL VlControlDestroy(VLCONTROL handle) {
  return capi::Guard("VlControlDestroy", BOOL(0), [&]() -> BOOL {
    Entry* entry = Find(handle);
    if (!entry) return win::FALSE;
    // A panel owns its controls: their entries go with it.
    if (entry->kind == Kind::Panel) {
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns and steps
      // forward itself only when the row is kept. The panel's own row has panel 0 and survives
      // this loop.
      for (auto it = Table().begin(); it != Table().end();) {
        if (it->second.panel == handle)
          it = Table().erase(it);
        else
          ++it;
      }
    }
    // Copied out because the next line destroys the entry that holds the pointer.
    vcl::TControl* control = entry->control;
    Table().erase(handle);
    // For a panel this also deletes the controls it owns, which is why their rows had to go
    // beforehand.
    delete control;
    return win::TRUE;
  });
}

}  // extern "C"
