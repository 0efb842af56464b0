// Choosing the backend: forced by VORLANE_PLATFORM, else X11 when its library
// registered itself and a display opens, else headless.
#include "platform/winsys/Backend.h"

#include "platform/winsys/HeadlessBackend.h"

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

std::unique_ptr<Backend> Choose() {
  const char* forced = std::getenv("VORLANE_PLATFORM");
  bool wantHeadless = forced && std::strcmp(forced, "headless") == 0;
  bool wantX11 = forced && std::strcmp(forced, "x11") == 0;
  if (forced && !wantHeadless && !wantX11)
    std::fprintf(stderr, "VORLANE_PLATFORM=%s is not known (headless or x11); choosing by display\n", forced);
  if (!wantHeadless && X11Factory()) {
    if (auto b = X11Factory()()) return b;
  }
  if (wantX11) std::fprintf(stderr, "VORLANE_PLATFORM=x11: no X display could be opened; running headless\n");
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
