// Renders the running panel to a PNG without a display: the panel starts from
// the program folder on the headless backend, start-up and the plug-in settle
// on the virtual clock, and the composed screen is written out.
//
//   vorlane-snapshot OUT.png [--screen WxH] [--settle-ms N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  try {
    StartPanel();
    // Frames of 16 ms: timers, hover and idle work run as they would live.
    for (long t = 0; t < settleMs; t += 16) {
      // What a window procedure throws is shown and the panel goes on, as in
      // the panel's own loop.
      try {
        win::headless::AdvanceClock(16);
        vcl::Application->ProcessMessages();
      } catch (...) {
        vcl::Application->HandleException(vcl::Application);
      }
    }
  } catch (const vcl::Exception& e) {
    std::fprintf(stderr, "vorlane-snapshot: %s\n", e.what());
    return 1;
  }
  if (!win::headless::SnapshotToPng(out)) {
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
