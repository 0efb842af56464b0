#include "app/Checker.h"
#include "app/CrashReport.h"
#include "app/Main.h"
#include "platform/winsys/x11/X11Platform.h"

// The panel takes no arguments; "--check [FOLDER]" checks a program folder
// instead of running the panel.
int main(int argc, char** argv) {
  win::RegisterX11Backend();
  if (const int status = RunCheckCommand(argc, argv); status >= 0) return status;
  InstallCrashReport();
  return RunPanelProgram();
}
