#pragma once
// What is wrong with a program folder, said so that the author can fix it.
//
// The panel's behaviour does not depend on anything here: missing files and
// keys still give the readers' defaults, and a plug-in that cannot be bound
// still leaves the panel empty. These checks only explain. Each problem names
// the file it is about and the cause; an error is something that keeps the
// application from loading or showing, a warning something that is probably a
// mistake but changes nothing the panel does (an unknown key, for instance).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Problem {
  enum class Severity { Warning, Error };
  Severity severity = Severity::Error;
  std::string file;   // the file (or folder) the problem is about, as a path
  std::string cause;  // one sentence, without the file name

  bool IsError() const { return severity == Severity::Error; }
};

using Problems = std::vector<Problem>;

// "FILE: error: CAUSE" or "FILE: warning: CAUSE".
std::string FormatProblem(const Problem& problem);

// The first error, else the first problem; null when there is none.
const Problem* MainProblem(const Problems& problems);

// The number of single-character insertions, deletions, substitutions and
// swaps of neighbours that turn one name into the other, without regard to
// ASCII case.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The known name closest to `name`, when it is close enough to be a typing
// mistake (at most 2 edits, and fewer than half the name's length); else
// empty.
std::string ClosestName(std::string_view name, const std::vector<std::string_view>& known);

// Where the integer reader stops in `text`: `digits` is false when the text
// holds no number at all (the value is then 0), `rest` is what follows the
// number (the reader ignores it).
struct IntegerText {
  bool digits = false;
  std::int32_t value = 0;
  std::string rest;
};
IntegerText ExamineInteger(std::string_view text, bool allowHex);

// The checks of the descriptors of the program folder `programFolder` (with
// its trailing "/"): the program's AppSetup.ini (the file, its [Setup]
// section, unknown sections and keys with the closest known name, Name,
// MainDll, a malformed AppID), the application folder, its AppSetup.ini
// (present, unknown keys, AppID malformed or different from the program's)
// and SubAppSetup.ini (unknown keys).
Problems CheckDescriptors(std::u16string_view programFolder);

// Why the file at `path` cannot be a plug-in of this program, judged from the
// file alone: missing, a folder, unreadable, not an ELF file, an ELF file of
// another class, byte order or machine than the running program, or not a
// shared object. Empty when none of these applies.
std::string PluginFileProblem(const std::string& path);

// The cause given for a plug-in that loads but has no "Command" export; it
// names a C++ (mangled) Command when the library has one.
std::string MissingCommandCause(void* module);

// The program's AppSetup.ini names the plug-in "<folder><Name>/<MainDll>".
std::u16string PluginPath(std::u16string_view programFolder);
