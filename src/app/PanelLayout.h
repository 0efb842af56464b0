#pragma once
// Where things sit on the panel. The skin is drawn for these positions, so
// they are fixed numbers rather than results of a layout; positions are in
// the panel's client coordinates (pixels from the skin's top-left corner).
#include <string_view>

// The panel's fixed size; the form keeps it whatever it is asked to be.
inline constexpr int kPanelWidth = 1019;
inline constexpr int kPanelHeight = 559;
// The panel is centred on the work area's size; when that is too low for it,
// its top is this instead of a negative one.
inline constexpr int kPanelTopOnLowWorkArea = 3;

// The caption buttons are both created where the close button's picture was
// first drawn, then moved to their places.
inline constexpr int kCaptionButtonCreateLeft = 990;
inline constexpr int kCaptionButtonCreateTop = 5;
inline constexpr int kCloseButtonLeft = 990;
inline constexpr int kCloseButtonTop = 8;
inline constexpr int kMinimizeButtonLeft = 955;
inline constexpr int kMinimizeButtonTop = 5;

// The logo sits in the top-left corner.
inline constexpr int kLogoLeft = 0;
inline constexpr int kLogoTop = 0;

// The title line; a panel without its application says why in the same place.
inline constexpr int kTitleLeft = 50;
inline constexpr int kTitleTop = 10;

// The information line and the status text share one row. Their left edge
// depends on the application: two of them have a wider logo, and the status
// text starts a little right of the information line's picture.
inline constexpr int kInfoLineTop = 10;
inline constexpr int kStatusTop = 10;

struct ApplicationLineOffsets {
  std::u16string_view name;  // compared exactly, case included
  int infoLineLeft;
  int statusLeft;
};
inline constexpr ApplicationLineOffsets kApplicationLineOffsets[] = {
    {u"Airvo!", 125, 130},
    {u"Pilvo!", 145, 150},
};

// The information line's left edge for the application of that name (0 for
// any other).
constexpr int InfoLineLeft(std::u16string_view name) {
  for (const auto& entry : kApplicationLineOffsets)
    if (entry.name == name) return entry.infoLineLeft;
  return 0;
}

// The status text's left edge for the application of that display name (0
// for any other).
constexpr int StatusLeft(std::u16string_view name) {
  for (const auto& entry : kApplicationLineOffsets)
    if (entry.name == name) return entry.statusLeft;
  return 0;
}

// The plug-in's windows are centred in the panel below its title band, then
// moved by a small offset so that they line up with the skin's frame.
inline constexpr int kTitleBandHeight = 26;
inline constexpr int kAppWindowsOffsetX = -2;
inline constexpr int kAppWindowsOffsetY = 2;

// A background cut for the plug-in gets the skin's left and right strip
// pictures laid over it up to this width; wider ones get no strip.
inline constexpr int kBackgroundStripMaxWidth = 800;
