#pragma once
// Shared helpers of the kit.
#include <array>
#include <string>
#include <string_view>

namespace vcl {
class TBitmap;
class TWinControl;
}  // namespace vcl

namespace gs {

class GsButton;
class GsImage;

// ---- Folder functions ------------------------------------------------------
// Every file the panel reads is found relative to the folder of the running
// program. Paths are UTF-16; folders end with "/".

// Full path of the running program file; empty when the platform cannot
// report it.
std::u16string ModulePath();

// The leading part of `path` up to and including its last "/"; without one,
// up to and including its first ":" (a drive prefix); otherwise empty.
std::u16string FolderOf(std::u16string_view path);

// FolderOf(ModulePath()).
std::u16string ProgramFolder();

// ProgramFolder() followed by "image/".
std::u16string ImageFolder();

// ---- Control factory ---------------------------------------------------------
// The panel builds its skinned controls in code. Each function creates the
// control with `parent` as its owner and parent, fills it and shows it; the
// caller keeps the result and connects its events.

// A push button from four state pictures, in the order Raised, Sunken,
// Hovered, Disabled. An empty path gives the state the picture of the state
// before it. `caption` and `hint` may be null (left unset).
GsButton* CreateImageButton(vcl::TWinControl* parent, vcl::TBitmap* background, GsButton*& button, int left, int top,
                            const std::array<std::u16string, 4>& paths, const char16_t* caption, const char16_t* hint);

// An alpha image sized to the picture in the file.
GsImage* CreateAlphaImage(vcl::TWinControl* parent, const std::u16string& path, int left, int top);

}  // namespace gs
