// Choosing the platform. A program that shows windows runs on its X display; when
// none can be opened it says so and ends, since waiting on a screen nobody sees
// would look like a hang. The headless backend runs only where it is asked for:
// VORLANE_PLATFORM=headless (the snapshot and gallery tools, the tests), or a
// program that registered no display backend at all (the unit tests).
#include "platform/winsys/Backend.h"

#include "platform/base/Strings.h"
#include "platform/winsys/HeadlessBackend.h"
#include "platform/winsys/User.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace win {
namespace {

Platform& Slot() {
  static auto* slot = new Platform;
  return *slot;
}

PlatformFactory& DisplayFactory() {
  static PlatformFactory factory = nullptr;
  return factory;
}

[[noreturn]] void NoDisplay(const char* why) {
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "%s: cannot open display %s%s\n", program_invocation_short_name,
               display && *display ? display : "(DISPLAY is not set)", why);
  std::exit(1);
}

Platform Headless() { return Platform{std::make_unique<HeadlessBackend>(), nullptr, nullptr}; }

Platform Choose() {
  const char* forced = std::getenv("VORLANE_PLATFORM");
  bool wantHeadless = forced && std::strcmp(forced, "headless") == 0;
  bool wantX11 = forced && std::strcmp(forced, "x11") == 0;
  if (forced && !wantHeadless && !wantX11)
    std::fprintf(stderr, "VORLANE_PLATFORM=%s is not known (headless or x11); using the display\n", forced);
  if (wantHeadless) return Headless();
  if (DisplayFactory()) {
    if (std::optional<Platform> p = DisplayFactory()()) return std::move(*p);
    NoDisplay("");
  }
  if (wantX11) NoDisplay(" (this program registered no X11 backend)");
  return Headless();
}

Platform& Current() {
  if (!Slot().screen) Slot() = Choose();
  return Slot();
}

}  // namespace

Backend& CurrentBackend() { return *Current().screen; }

ForeignWindows* CurrentForeignWindows() { return Current().foreignWindows.get(); }

MessageBoxes& CurrentMessageBoxes() {
  static StandardErrorBoxes standardError;
  MessageBoxes* boxes = Current().messageBoxes.get();
  return boxes ? *boxes : standardError;
}

int StandardErrorBoxes::Show(HWND, std::u16string_view text, std::u16string_view caption, UINT) {
  std::fprintf(stderr, "%s: %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
  std::fflush(stderr);
  return IDOK;
}

Platform InstallPlatform(Platform platform) {
  Platform old = std::move(Slot());
  Slot() = std::move(platform);
  return old;
}

std::unique_ptr<Backend> InstallBackend(std::unique_ptr<Backend> backend) {
  return InstallPlatform(Platform{std::move(backend), nullptr, nullptr}).screen;
}

void RegisterDisplayBackend(PlatformFactory factory) { DisplayFactory() = factory; }

}  // namespace win
