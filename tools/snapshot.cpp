// Renders the running panel to a PNG without a display: the panel starts from
// the program folder on the headless backend and runs the application's own
// message loop, idle processing included, while the virtual clock moves in
// frames of 16 ms; after the settle time the composed screen is written out
// and the loop ends as the program's would.
//
//   vorlane-snapshot OUT.png [--screen WxH] [--settle-ms N]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "app/Apploader.h"
#include "app/Main.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Forms.h"
#include "platform/winsys/Headless.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: vorlane-snapshot OUT.png [--screen WxH] [--settle-ms N]\n");
  return 2;
}

bool ParseSize(const char* text, win::SIZE& out) {
  int w = 0, h = 0;
  char tail = 0;
  if (std::sscanf(text, "%dx%d%c", &w, &h, &tail) != 2 || w < 320 || h < 240 || w > 8192 || h > 8192) return false;
  out = {w, h};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string out;
  win::SIZE screen{1920, 1080};
  long settleMs = 1500;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--screen") && i + 1 < argc) {
      if (!ParseSize(argv[++i], screen)) return Usage();
    } else if (!std::strcmp(argv[i], "--settle-ms") && i + 1 < argc) {
      char* end = nullptr;
      settleMs = std::strtol(argv[++i], &end, 10);
      if (*end || settleMs < 0 || settleMs > 600000) return Usage();
    } else if (argv[i][0] != '-' && out.empty()) {
      out = argv[i];
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();

  setenv("VORLANE_PLATFORM", "headless", 1);
  win::headless::Config config;
  config.screen = screen;
  win::headless::Reset(config);
  const win::DWORD end = win::headless::Now() + win::DWORD(settleMs);
  bool taken = false, written = false;
  // Each time the loop runs dry (after its idle step) it waits; the wait runs
  // the next frame: the clock moves on, and the timers that fall due post
  // their messages to the loop. The last frame takes the picture and asks
  // the loop to end.
  std::function<void()> frame = [&] {
    if (std::int32_t(end - win::headless::Now()) <= 0) {
      taken = true;
      written = win::headless::SnapshotToPng(out);
      vcl::Application->Terminate();
      return;
    }
    win::headless::AdvanceClock(std::min<win::DWORD>(16, end - win::headless::Now()));
    win::headless::QueueStep(frame);
  };
  try {
    StartPanel();
    win::headless::QueueStep(frame);
    // The application's message loop as its Run has it, one message or idle
    // step at a time; what a window procedure throws is shown and the panel
    // goes on. The forms stay, so that a panel whose loop ended early (its
    // form closed) is still pictured.
    while (!vcl::Application->Terminated()) {
      try {
        vcl::Application->HandleMessage();
      } catch (...) {
        vcl::Application->HandleException(vcl::Application);
      }
    }
  } catch (const vcl::Exception& e) {
    std::fprintf(stderr, "vorlane-snapshot: %s\n", e.what());
    return 1;
  }
  if (!taken) written = win::headless::SnapshotToPng(out);
  if (!written) {
    std::fprintf(stderr, "vorlane-snapshot: cannot write %s\n", out.c_str());
    return 1;
  }
  // The picture is written either way; a panel without its application is a
  // failure that scripts must see.
  if (!LastLoadReport().shown) {
    std::fprintf(stderr, "vorlane-snapshot: the application did not load (%s written)\n", out.c_str());
    return 1;
  }
  return 0;
}
