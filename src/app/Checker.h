#pragma once
// `vorlane --check [FOLDER]`: checks a program folder without showing a window
// (no display is needed): both descriptors, the plug-in (present, built for
// this machine, loadable, exporting Command), Pixolo.dll, and every skin
// picture the panel loads (present, decodable, of the sizes the panel
// expects). Prints each problem with its file on standard output.
#include <string>
#include <string_view>

#include "app/Diagnostics.h"

// The problems of the program folder `programFolder` (ending with "/").
Problems CheckProgramFolder(std::u16string_view programFolder);

// Prints the problems and a summary line; returns 0 when the folder has no
// error, 1 otherwise.
int RunCheck(std::u16string_view programFolder);

// The command line of the panel program: "--check [FOLDER]" runs the checker
// and returns its exit status; anything else returns -1 (the panel runs, as
// it takes no arguments). Wrong use of --check returns 2.
int RunCheckCommand(int argc, char** argv);
