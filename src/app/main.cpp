#include <malloc.h>

#include "app/Checker.h"
#include "app/CrashReport.h"
#include "app/Main.h"
#include "platform/winsys/x11/X11Platform.h"

// The panel takes no arguments; "--check [FOLDER]" checks a program folder
// instead of running the panel.
int main(int argc, char** argv) {
  win::RegisterX11Backend();
  if (const int status = RunCheckCommand(argc, argv); status >= 0) return status;
  // Frame-sized bitmaps come and go at start-up (decoded pictures, their
  // copies, flattened frames). glibc raises its mmap threshold after the first
  // large block is freed, so later ones land on the heap, where the holes they
  // leave stay resident for good; a fixed threshold keeps every large block
  // in its own mapping, returned to the system when freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  InstallCrashReport();
  return RunPanelProgram();
}
