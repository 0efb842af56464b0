/*
 * Examines a program folder's descriptors and library files and explains in words what would keep
 * the application from loading or showing. CheckDescriptors follows the program's AppSetup.ini to
 * the application folder and its files, running CheckNames on each descriptor it finds and
 * comparing the two AppIDs. Suggestions for misspelt names come from EditDistance through
 * ClosestName. PluginFileProblem judges a library by its ELF header without loading it, while
 * MissingCommandCause looks into one already loaded. Descriptor findings collect in one Problems
 * list, which CheckNames also reads back to avoid reporting the same cause twice.
 */
#include "app/Diagnostics.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/base/IniFile.h"
#include "platform/base/IntParse.h"
#include "platform/base/Strings.h"

namespace {

using Names = std::vector<std::string_view>;

// The keys the panel reads, file by file (all in section Setup).
const Names kProgramKeys = {"Name", "AppID", "MainDll"};
const Names kAppKeys = {"Name",       "DisplayName", "AppID",       "BarIcon",   "AppIcon",  "GroupID",
                        "SubGroupID", "Order",       "BarItem",     "StartType", "IsMatrix", "IsHideInAppStatus",
                        "Version",    "Appendable",  "NextReplace", "FileExt"};
const Names kSubAppKeys = {"SubTitle"};
const Names kSections = {"Setup"};

std::string U8(std::u16string_view s) { return win::ToUtf8(s); }

Problem Error(std::string file, std::string cause) {
  return {Problem::Severity::Error, std::move(file), std::move(cause)};
}
Problem Warning(std::string file, std::string cause) {
  return {Problem::Severity::Warning, std::move(file), std::move(cause)};
}

bool SameName(std::string_view a, std::string_view b) {
  return win::EqualsIgnoreAsciiCase(win::FromUtf8(a), win::FromUtf8(b));
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); });
}

bool Known(const Names& known, std::string_view name) {
  return std::any_of(known.begin(), known.end(), [&](std::string_view k) { return SameName(k, name); });
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A list of zero-terminated names as the INI reader returns it.
std::vector<std::string> NameList(const char16_t* section, const std::u16string& path) {
  std::u16string buffer(1 << 16, u'\0');
  // A null key asks the reader for names instead of a value: the section names when `section` is
  // null too, otherwise the keys of that section. They come back one after another, each closed by
  // a zero.
  const win::DWORD n =
      win::GetPrivateProfileStringW(section, nullptr, u"", buffer.data(), win::DWORD(buffer.size()), path.c_str());
  std::vector<std::string> names;
  std::size_t start = 0;
  // A name is stored when its closing zero is met, so n has to count the zero after the last name.
  // "Name", 0, "AppID", 0 gives n = 11 and two names. An empty name is skipped.
  for (std::size_t i = 0; i < n; ++i) {
    if (buffer[i] != 0) continue;
    if (i > start) names.push_back(U8(std::u16string_view(buffer.data() + start, i - start)));
    start = i + 1;
  }
  return names;
}

// The result is cut to 259 characters, the room that the closing zero leaves in the buffer. A
// missing key reads as an empty string, the same as a key with no value.
std::string Value(const std::u16string& path, std::string_view key) {
  char16_t buffer[260] = {};
  const std::u16string k = win::FromUtf8(key);
  win::GetPrivateProfileStringW(u"Setup", k.c_str(), u"", buffer, 260, path.c_str());
  return U8(buffer);
}

std::string Quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  out += s;
  out += '"';
  return out;
}

// Sections and keys of one descriptor. `keys` are the keys the panel reads in
// [Setup]; `required` those whose absence keeps the application from loading;
// `otherKeys` the keys of the sibling file, named when a key is in the wrong
// file. Unknown sections are reported for the program's own file only, or
// when they are a near miss of [Setup]: an application's file may carry
// sections of the plug-in's own. Returns false when there is no [Setup].
bool CheckNames(Problems& out, const std::string& file, const std::u16string& path, const Names& keys,
                const Names& required, const Names* otherKeys, std::string_view otherFile, bool ownFile) {
  const std::vector<std::string> sections = NameList(nullptr, path);
  const bool hasSetup = Contains(sections, "Setup");
  for (const std::string& s : sections) {
    if (Known(kSections, s)) continue;
    const std::string near = ClosestName(s, kSections);
    // The weight of a near miss depends on whether a real [Setup] exists: [Setpu] alone is an
    // error, while [Setpu] beside [Setup] is just a warning.
    if (!near.empty() && !hasSetup) {
      out.push_back(Error(file, "has no [Setup] section; found [" + s + "]: did you mean [" + near + "]?"));
    } else if (!near.empty() || ownFile) {
      out.push_back(
          Warning(file, "unknown section [" + s + "]" +
                            (near.empty() ? " (the panel reads only [Setup])" : "; did you mean [" + near + "]?")));
    }
  }
  // An error already listed for this file can only be a near miss from the loop above, as
  // CheckNames is the first check to run on a file. It already says that [Setup] is absent.
  const bool nearMissReported =
      std::any_of(out.begin(), out.end(), [&](const Problem& p) { return p.file == file && p.IsError(); });
  if (!hasSetup) {
    if (!nearMissReported) out.push_back(Error(file, "has no [Setup] section"));
    return false;
  }

  const std::vector<std::string> present = NameList(u"Setup", path);
  for (const std::string& key : present) {
    if (Known(keys, key)) continue;
    if (otherKeys && Known(*otherKeys, key)) {
      out.push_back(
          Warning(file, "key " + key + " is not read here; the panel reads it from " + std::string(otherFile)));
      continue;
    }
    // A near miss is an error only when it stands for a required key that is absent: "Nmae"
    // without "Name" is an error, while "Nmae" beside "Name" is an extra key and gets a warning.
    const std::string near = ClosestName(key, keys);
    if (near.empty()) {
      out.push_back(Warning(file, "unknown key " + key + " in [Setup] (not read by the panel)"));
    } else if (!Contains(present, near) && Known(required, near)) {
      out.push_back(
          Error(file, "unknown key " + key + " in [Setup]; did you mean " + near + "? (" + near + " is missing)"));
    } else {
      out.push_back(Warning(file, "unknown key " + key + " in [Setup]; did you mean " + near + "?"));
    }
  }
  // A ';' after a value is part of the value, as with the platform's reader.
  for (const std::string& key : present) {
    if (!Known(keys, key)) continue;
    const std::string value = Value(path, key);
    // Only the first semicolon is looked at, and it counts only with a space or tab before it:
    // "plug.so ; main" is reported, "a;b" is accepted as the value.
    const std::size_t semicolon = value.find(';');
    if (semicolon == std::string::npos || semicolon == 0 ||
        (value[semicolon - 1] != ' ' && value[semicolon - 1] != '\t'))
      continue;
    const bool path_like = SameName(key, "MainDll") || SameName(key, "Name");
    Problem p = Warning(file, "the value of " + key + " is " + Quoted(value) +
                                  ": a ';' after a value is part of the value (put comments on lines of their own)");
    if (path_like) p.severity = Problem::Severity::Error;
    out.push_back(std::move(p));
  }
  for (std::string_view key : required) {
    if (Contains(present, key)) continue;
    // The wording of the near-miss message is searched, so a change to "did you mean" above must
    // be made here too. The error for "Nmae" contains "did you mean Name?", so no second error
    // says that Name is absent.
    const bool explained = std::any_of(out.begin(), out.end(), [&](const Problem& p) {
      return p.file == file && p.cause.find("did you mean " + std::string(key) + "?") != std::string::npos;
    });
    if (!explained) out.push_back(Error(file, "has no key " + std::string(key) + " in [Setup]"));
  }
  return true;
}

// An AppID value that holds no number, or stray text after the number.
void CheckAppID(Problems& out, const std::string& file, const std::string& text) {
  // Hexadecimal is allowed, as in the panel's own reading of the id. "12x" gives the value 12 and
  // the rest "x", which is an error, while blanks after the number are dropped before the test.
  const IntegerText id = ExamineInteger(text, true);
  if (!id.digits) {
    if (!text.empty()) out.push_back(Error(file, "AppID=" + text + " holds no number; the id is read as 0"));
    return;
  }
  std::string rest = id.rest;
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  if (rest.empty()) return;
  out.push_back(Error(file, "AppID=" + text + " is not a whole number: it is read as " + std::to_string(id.value) +
                                " and " + Quoted(rest) + " is ignored"));
}

// Shows both notations, since a descriptor may use either: 26 gives "0x1A (26)". The cast to
// unsigned prints a negative id as its 32-bit pattern, -1 as 0xFFFFFFFF.
std::string IdText(std::int32_t id) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%X", unsigned(id));
  return std::string(hex) + " (" + std::to_string(id) + ")";
}

const char* MachineName(unsigned machine) {
  switch (machine) {
    case EM_386: return "i386 (32-bit x86)";
    case EM_X86_64: return "x86-64";
    case EM_ARM: return "32-bit ARM";
    case EM_AARCH64: return "AArch64 (64-bit ARM)";
    case EM_RISCV: return "RISC-V";
    case EM_PPC: return "PowerPC";
    case EM_PPC64: return "64-bit PowerPC";
    case EM_S390: return "s390";
    case EM_MIPS: return "MIPS";
    default: return nullptr;
  }
}

std::string Machine(unsigned machine) {
  const char* name = MachineName(machine);
  return name ? name : "machine " + std::to_string(machine);
}

// The first bytes of an ELF header that say what it runs on.
struct ElfIdentity {
  bool elf = false;
  unsigned char cls = 0, data = 0;
  unsigned type = 0, machine = 0;
};

ElfIdentity ReadIdentity(const std::string& path) {
  ElfIdentity id;
  // Twenty bytes reach just past e_machine: 16 of identification, then two each for e_type and
  // e_machine. A shorter or unreadable file leaves `elf` false.
  unsigned char h[20] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return id;
  if (std::memcmp(h, ELFMAG, SELFMAG) != 0) return id;
  id.elf = true;
  id.cls = h[EI_CLASS];
  id.data = h[EI_DATA];
  // e_type and e_machine have the same offsets in both classes; the file's own
  // byte order decides how they read.
  const bool little = id.data == ELFDATA2LSB;
  // The bytes 03 00 in a little-endian file and 00 03 in a big-endian one both read as 3, which is
  // ET_DYN.
  id.type = little ? unsigned(h[16] | h[17] << 8) : unsigned(h[16] << 8 | h[17]);
  id.machine = little ? unsigned(h[18] | h[19] << 8) : unsigned(h[18] << 8 | h[19]);
  return id;
}

const ElfIdentity& Self() {
  static const ElfIdentity self = ReadIdentity("/proc/self/exe");
  return self;
}

std::string Bits(unsigned char cls) {
  return cls == ELFCLASS32 ? "32-bit" : cls == ELFCLASS64 ? "64-bit" : "unknown-class";
}

}  // namespace

std::string FormatProblem(const Problem& problem) {
  return problem.file + (problem.IsError() ? ": error: " : ": warning: ") + problem.cause;
}

// An error wins over a warning whatever their order, and among equals the first found is chosen.
// The pointer refers into `problems`, so it must not outlive that list or a change to it. An empty
// list gives null.
const Problem* MainProblem(const Problems& problems) {
  for (const Problem& p : problems)
    if (p.IsError()) return &p;
  return problems.empty() ? nullptr : &problems.front();
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: a swap of two neighbours ("Nmae") is one edit.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const bool same = lower(a[i - 1]) == lower(b[j - 1]);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      // For "Nmae" and "Name" the cell at 3, 3 takes d[1][1] + 1 = 1 and the final "e" adds
      // nothing, so the distance is 1. Without the swap it would be 2, too far for ClosestName to
      // suggest anything for a four-letter name.
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

std::string ClosestName(std::string_view name, const std::vector<std::string_view>& known) {
  std::string best;
  // Starting at 3 admits distances up to 2, and the second test wants less than half of the name
  // changed: a four-letter name may differ by 1, a five-letter one by 2. The strict comparison
  // keeps the first of equally close names. No match gives an empty string.
  std::size_t bestDistance = 3;
  for (std::string_view k : known) {
    const std::size_t d = EditDistance(name, k);
    if (d < bestDistance && 2 * d < name.size()) {
      bestDistance = d;
      best = std::string(k);
    }
  }
  return best;
}

IntegerText ExamineInteger(std::string_view s, bool allowHex) {
  auto hexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  IntegerText out;
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const std::size_t start = i;
  // The scan only finds where the number ends; the value comes from StrToIntExA below. The prefix
  // 0x counts only with a hexadecimal digit after it: "0x1F" is consumed whole, while "0x" gives
  // the digit 0 and the rest "x".
  if (allowHex && i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && hexDigit(s[i + 2])) {
    for (i += 2; i < s.size() && hexDigit(s[i]);) ++i;
  } else {
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  }
  out.digits = i > start;
  if (!out.digits) return out;
  int value = 0;
  win::StrToIntExA(std::string(s).c_str(), allowHex ? win::STIF_SUPPORT_HEX : win::STIF_DEFAULT, &value);
  out.value = value;
  out.rest = std::string(s.substr(i));
  return out;
}

// Nothing is checked here: empty values still give a path. With an empty MainDll the path ends in
// a slash, and PluginFileProblem reports it as a folder when that folder exists.
std::u16string PluginPath(std::u16string_view programFolder) {
  const std::u16string setup = std::u16string(programFolder) + u"AppSetup.ini";
  char16_t name[260] = {}, dll[260] = {};
  win::GetPrivateProfileStringW(u"Setup", u"Name", u"", name, 260, setup.c_str());
  win::GetPrivateProfileStringW(u"Setup", u"MainDll", u"", dll, 260, setup.c_str());
  return std::u16string(programFolder) + name + u"/" + dll;
}

Problems CheckDescriptors(std::u16string_view programFolder) {
  Problems out;
  const std::u16string setupPath = std::u16string(programFolder) + u"AppSetup.ini";
  const std::string setupFile = U8(setupPath);
  if (!IsFile(setupFile)) {
    out.push_back(Error(setupFile,
                        "is missing: it names the application (Name), its id (AppID) and its plug-in "
                        "(MainDll)"));
    return out;
  }
  if (!CheckNames(out, setupFile, setupPath, kProgramKeys, kProgramKeys, nullptr, {}, true)) return out;

  const std::string name = Value(setupPath, "Name");
  const std::string appIdText = Value(setupPath, "AppID");
  CheckAppID(out, setupFile, appIdText);
  const std::int32_t programId = ExamineInteger(appIdText, true).value;
  if (name.empty()) return out;

  const std::string folder = U8(programFolder) + name + "/";
  if (!IsFolder(folder)) {
    out.push_back(Error(folder, "the application folder is missing (Name=" + name + " in " + setupFile + ")"));
    return out;
  }
  const std::u16string appPath = win::FromUtf8(folder) + u"AppSetup.ini";
  const std::string appFile = U8(appPath);
  if (!IsFile(appFile)) {
    out.push_back(Error(appFile,
                        "is missing: the application's AppID is then 0, which does not match the panel's "
                        "AppID " +
                            IdText(programId) + ", so the panel shows no application"));
  } else if (CheckNames(out, appFile, appPath, kAppKeys, {"AppID"}, &kSubAppKeys, "SubAppSetup.ini", false)) {
    const std::string appIdHere = Value(appPath, "AppID");
    CheckAppID(out, appFile, appIdHere);
    const std::int32_t appId = ExamineInteger(appIdHere, true).value;
    // The ids are compared as numbers, so 0x10 in one file and 16 in the other agree.
    if (appId != programId && !appIdHere.empty()) {
      out.push_back(Error(appFile, "AppID=" + appIdHere + " is " + IdText(appId) + ", but AppID=" + appIdText + " in " +
                                       setupFile + " is " + IdText(programId) +
                                       ": the two must agree, or the panel shows no application"));
    }
  }
  const std::u16string subPath = win::FromUtf8(folder) + u"SubAppSetup.ini";
  // SubAppSetup.ini is optional: its absence is not reported, and it has no required keys.
  if (IsFile(U8(subPath))) CheckNames(out, U8(subPath), subPath, kSubAppKeys, {}, &kAppKeys, "AppSetup.ini", false);
  return out;
}

std::string PluginFileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::string("cannot be found: ") + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a folder, not a plug-in (is MainDll empty?)";
  std::ifstream probe(path, std::ios::binary);
  if (!probe) return std::string("cannot be read: ") + std::strerror(errno);
  const ElfIdentity id = ReadIdentity(path);
  if (!id.elf) return "is not an ELF shared object (build the plug-in with -shared -fPIC)";
  const ElfIdentity& self = Self();
  if (!self.elf) return {};  // nothing to compare with
  // Class, byte order and machine are compared before the file type, so a file for another machine
  // is reported as such even when it is not a shared object either.
  if (id.cls != self.cls)
    return "is a " + Bits(id.cls) + " shared object (" + Machine(id.machine) + "), but the panel is a " +
           Bits(self.cls) + " " + Machine(self.machine) + " program: build the plug-in for " + Machine(self.machine);
  if (id.data != self.data) return "has the wrong byte order for this machine";
  if (id.machine != self.machine)
    return "is built for " + Machine(id.machine) + ", but the panel runs on " + Machine(self.machine);
  if (id.type != ET_DYN) return "is an ELF file but not a shared object (link it with -shared)";
  return {};
}

// Without extern "C" a C++ compiler exports Command under a mangled name: _Z7CommandjPv is
// Command(unsigned int, void*), where 7 is the length of the name. Finding such a name turns the
// general cause into an exact one. With a null module the general text is returned.
std::string MissingCommandCause(void* module) {
  std::string cause = "exports no function \"Command\"";
  // The usual C++ spellings of Command(uint32_t, void*) and near variants.
  for (const char* mangled : {"_Z7CommandjPv", "_Z7CommandiPv", "_Z7CommandmPv", "_Z7CommandjS_"}) {
    if (module && dlsym(module, mangled))
      return cause + ": it has the C++ name " + mangled + "; declare Command extern \"C\"";
  }
  return cause + " (declare it extern \"C\" and keep it visible)";
}
