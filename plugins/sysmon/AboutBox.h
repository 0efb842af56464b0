#pragma once
#include <string>

#include "platform/base/Types.h"

namespace sysmon {

// A small modal box about the monitor, centred over `panel`, its button drawn
// from the pictures in `pictureFolder`; returns when the user closes it.
void RunAboutBox(win::HWND panel, const std::u16string& pictureFolder);

}  // namespace sysmon
