// Choosing the backend. A program that shows windows runs on its X display; when
// none can be opened it says so and ends, since waiting on a screen nobody sees
// would look like a hang. The headless backend runs only where it is asked for:
// VORLANE_PLATFORM=headless (the snapshot and gallery tools, the tests), or a
// program that links no X11 backend at all (the unit tests).
#include "platform/winsys/Backend.h"

#include "platform/winsys/HeadlessBackend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace win {
namespace {

std::unique_ptr<Backend>& Slot() {
  static auto* slot = new std::unique_ptr<Backend>;
  return *slot;
}

BackendFactory& X11Factory() {
  static BackendFactory factory = nullptr;
  return factory;
}

[[noreturn]] void NoDisplay(const char* why) {
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "%s: cannot open display %s%s\n", program_invocation_short_name,
               display && *display ? display : "(DISPLAY is not set)", why);
  std::exit(1);
}

std::unique_ptr<Backend> Choose() {
  const char* forced = std::getenv("VORLANE_PLATFORM");
  bool wantHeadless = forced && std::strcmp(forced, "headless") == 0;
  bool wantX11 = forced && std::strcmp(forced, "x11") == 0;
  if (forced && !wantHeadless && !wantX11)
    std::fprintf(stderr, "VORLANE_PLATFORM=%s is not known (headless or x11); using the display\n", forced);
  if (wantHeadless) return std::make_unique<HeadlessBackend>();
  if (X11Factory()) {
    if (auto b = X11Factory()()) return b;
    NoDisplay("");
  }
  if (wantX11) NoDisplay(" (this program has no X11 backend)");
  return std::make_unique<HeadlessBackend>();
}

}  // namespace

Backend& CurrentBackend() {
  if (!Slot()) Slot() = Choose();
  return *Slot();
}

std::unique_ptr<Backend> InstallBackend(std::unique_ptr<Backend> backend) {
  std::unique_ptr<Backend> old = std::move(Slot());
  Slot() = std::move(backend);
  return old;
}

void RegisterX11BackendFactory(BackendFactory factory) { X11Factory() = factory; }

}  // namespace win
