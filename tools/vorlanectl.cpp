// Remote control of a running panel, for scripts and the other programs of the
// suite: finds the panel of an application by its window class and caption and
// posts it the close or restore message.
//
//   vorlanectl close NAME     ends the panel of application NAME
//   vorlanectl restore NAME   brings it back from minimized
//
// Exit status: 0 when the panel was found and told, 1 when none runs (or it
// could not be reached), 2 on wrong usage.
#include "platform/base/Strings.h"
#include "platform/winsys/x11/X11Platform.h"
#include "platform/winsys/User.h"
#include "vorlane/remote.h"

#include <cstdio>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr, "usage: vorlanectl close NAME\n       vorlanectl restore NAME\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  win::RegisterX11Backend();
  if (argc != 3) return Usage();
  std::string command = argv[1], name = argv[2];
  win::UINT message = 0;
  if (command == "close")
    message = VLREMOTE_CLOSE;
  else if (command == "restore")
    message = VLREMOTE_RESTORE;
  else
    return Usage();

  std::u16string caption = win::FromUtf8(name);
  win::HWND panel = win::FindWindowW(win::FromUtf8(VLREMOTE_PANEL_CLASS).c_str(), caption.c_str());
  // Without a display the window system has already said so and ended.
  if (!panel) {
    std::fprintf(stderr, "vorlanectl: no panel of application \"%s\" is running\n", name.c_str());
    return 1;
  }
  if (!win::PostMessageW(panel, message, VLREMOTE_RESTORE_KEY, 0)) {
    std::fprintf(stderr, "vorlanectl: the panel of application \"%s\" went away before it could be told\n",
                 name.c_str());
    return 1;
  }
  return 0;
}
