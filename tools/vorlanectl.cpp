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
#include "platform/winsys/Backend.h"
#include "platform/winsys/User.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr win::WPARAM kFromSuite = 0x55;  // the letter U

int Usage() {
  std::fprintf(stderr, "usage: vorlanectl close NAME\n       vorlanectl restore NAME\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  std::string command = argv[1], name = argv[2];
  win::UINT message = 0;
  if (command == "close")
    message = win::WM_USER + 1;
  else if (command == "restore")
    message = win::WM_USER + 3;
  else
    return Usage();

  std::u16string caption = win::FromUtf8(name);
  win::HWND panel = win::FindWindowW(u"TMainForm", caption.c_str());
  if (!panel) {
    if (std::strcmp(win::CurrentBackend().Name(), "x11") != 0)
      std::fprintf(stderr, "vorlanectl: no X display could be opened, so no panel can be reached\n");
    else
      std::fprintf(stderr, "vorlanectl: no panel of application \"%s\" is running\n", name.c_str());
    return 1;
  }
  if (!win::PostMessageW(panel, message, kFromSuite, 0)) {
    std::fprintf(stderr, "vorlanectl: the panel of application \"%s\" went away before it could be told\n",
                 name.c_str());
    return 1;
  }
  return 0;
}
