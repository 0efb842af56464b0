// The X11 platform put together: the screen backend, the display's other
// clients and message boxes, all on one connection.
#include "platform/winsys/x11/X11Platform.h"

#include "platform/winsys/x11/X11Backend.h"

namespace win::x11 {

std::optional<Platform> OpenPlatform(const char* displayName) {
  std::unique_ptr<X11Backend> backend = X11Backend::Open(displayName);
  if (!backend) return std::nullopt;
  Platform p;
  p.foreignWindows = MakeForeignWindows(*backend);
  p.messageBoxes = MakeMessageBoxes(*backend);
  p.screen = std::move(backend);
  return p;
}

}  // namespace win::x11

namespace win {

void RegisterX11Backend() {
  RegisterDisplayBackend([]() { return x11::OpenPlatform(); });
}

}  // namespace win
