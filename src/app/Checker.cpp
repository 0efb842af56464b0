/*
 * Checks a program folder from the command line and turns what it finds into a list of problems
 * and an exit status. RunCheckCommand picks the folder, RunCheck prints, and CheckProgramFolder
 * runs the checks in order: descriptors, plug-in, PNG library, skin pictures. The checks share the
 * Problems list, which grows in that order. Libraries are loaded for real, so their start-up code
 * runs, but the plug-in is sent no command.
 */
#include "app/Checker.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "app/PanelLayout.h"
#include "app/PluginVersion.h"
#include "gui/graphics/ImageDecoder.h"
#include "gui/widgets/Common.h"
#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "platform/gdi/Gdi.h"

#include <dlfcn.h>

namespace {

Problem Error(std::string file, std::string cause) {
  return {Problem::Severity::Error, std::move(file), std::move(cause)};
}
Problem Warning(std::string file, std::string cause) {
  return {Problem::Severity::Warning, std::move(file), std::move(cause)};
}

std::string Size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// A decoded picture's size, or nothing when it is missing or not decodable
// (which is reported).
struct Picture {
  // Stays false when the picture could not be measured. The size comparisons test it first, so a
  // missing picture is reported once and brings no follow-up warnings about a size of 0 x 0.
  bool ok = false;
  int width = 0, height = 0;
};

// Tests for existence before decoding so that a missing file and an undecodable one get different
// causes. `use` goes into the message in brackets, to tell the reader where the panel needs the
// picture.
Picture CheckPicture(Problems& out, const std::string& folder, const std::string& relative, const char* use) {
  const std::string path = folder + relative;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    out.push_back(Error(path, std::string("is missing (") + use + ")"));
    return {};
  }
  const win::HBITMAP bitmap = gs::DecodeImageFile(win::FromUtf8(path));
  if (!bitmap) {
    out.push_back(Error(path, std::string("cannot be decoded as a PNG picture (") + use + ")"));
    return {};
  }
  win::BITMAP info{};
  win::GetObject(bitmap, sizeof info, &info);
  win::DeleteObject(bitmap);
  return {true, int(info.bmWidth), int(info.bmHeight)};
}

// A picture that ends exactly at the right or bottom edge fits: on a panel 400 wide, a picture 100
// wide passes at x = 300 and is reported at x = 301.
void FitsPanel(Problems& out, const std::string& path, const Picture& p, int x, int y, const char* use) {
  if (!p.ok || (x + p.width <= kPanelWidth && y + p.height <= kPanelHeight)) return;
  out.push_back(Warning(path, std::string(use) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                                  Size(p.width, p.height) + " and reaches beyond the " +
                                  Size(kPanelWidth, kPanelHeight) + " panel"));
}

// Builds four file names from the prefix, such as Monitor/x/small_n.png for "small". The raised
// picture must come first: the other three are measured against it, and it alone is tested against
// the panel because the button takes its size. When it is unusable the others are still decoded,
// but not compared.
void CheckButton(Problems& out, const std::string& images, const char* prefix, int x, int y, const char* use) {
  static const char* const kStates[4] = {"_n.png", "_d.png", "_o.png", "_un.png"};
  static const char* const kNames[4] = {"raised", "sunken", "hovered", "disabled"};
  Picture raised;
  for (int i = 0; i < 4; ++i) {
    const std::string relative = std::string("Monitor/x/") + prefix + kStates[i];
    const std::string what = std::string(use) + ", " + kNames[i];
    const Picture p = CheckPicture(out, images, relative, what.c_str());
    if (i == 0) {
      raised = p;
      FitsPanel(out, images + relative, p, x, y, use);
    } else if (p.ok && raised.ok && (p.width != raised.width || p.height != raised.height)) {
      out.push_back(Warning(images + relative, "is " + Size(p.width, p.height) + " but the raised picture is " +
                                                   Size(raised.width, raised.height) +
                                                   ": the button takes the raised picture's size"));
    }
  }
}

void CheckSkin(Problems& out, const std::string& programFolder) {
  const std::string images = programFolder + "image/";
  const Picture skin = CheckPicture(out, images, "Monitor/big_bg02_for_tuning.png", "the panel's skin");
  if (skin.ok && (skin.width != kPanelWidth || skin.height != kPanelHeight)) {
    out.push_back(Warning(images + "Monitor/big_bg02_for_tuning.png",
                          "is " + Size(skin.width, skin.height) + "; the panel is " + Size(kPanelWidth, kPanelHeight) +
                              " and shows the skin from its top left corner"));
  }
  CheckButton(out, images, "x", kCloseButtonLeft, kCloseButtonTop, "the close button");
  CheckButton(out, images, "small", kMinimizeButtonLeft, kMinimizeButtonTop, "the minimize button");
  const Picture logo = CheckPicture(out, images, "AppFrame/Tarvo_logo01.png", "the logo");
  FitsPanel(out, images + "AppFrame/Tarvo_logo01.png", logo, kLogoLeft, kLogoTop, "the logo");
  const Picture info = CheckPicture(out, images, "AppFrame/APInfoLine.png", "the information line");
  FitsPanel(out, images + "AppFrame/APInfoLine.png", info, 0, kInfoLineTop, "the information line");
  const Picture left = CheckPicture(out, images, "left_bg01.png", "the left strip of plug-in backgrounds");
  const Picture right = CheckPicture(out, images, "right_bg01.png", "the right strip of plug-in backgrounds");
  if (left.ok && right.ok && left.height != right.height) {
    out.push_back(Warning(images + "right_bg01.png", "is " + std::to_string(right.height) +
                                                         " pixels high, but the strip takes the height of "
                                                         "left_bg01.png (" +
                                                         std::to_string(left.height) + ")"));
  }
  CheckPicture(out, images, "Monitor/popup_black_bg.png", "the mask over the panel");
}

// Loads a library as the panel would; a problem saying why when the loader
// refuses it.
win::HMODULE LoadOrReport(Problems& out, const std::string& path) {
  win::HMODULE module = win::LoadLibraryA(path.c_str());
  if (!module) {
    // dlerror gives the text of the latest failure and then forgets it, so it is read right after
    // the failed load. It may return null, hence the fallback text.
    const char* error = dlerror();
    out.push_back(Error(path, std::string("the loader refused it: ") + (error ? error : "unknown error")));
  }
  return module;
}

void CheckPixolo(Problems& out, const std::string& programFolder) {
  const std::string path = programFolder + "Pixolo.dll";
  // The file is examined first because causes such as a wrong machine type say more than the
  // loader's text. A file that fails here is not loaded.
  if (std::string problem = PluginFileProblem(path); !problem.empty()) {
    out.push_back(Error(path, problem + " (the PNG reader the panel loads)"));
    return;
  }
  win::HMODULE module = LoadOrReport(out, path);
  if (!module) return;
  for (const char* name : {"ReadPngEx", "FreePngData", "WritePngEx", "AllocatePngData"}) {
    if (!win::GetProcAddress(module, name)) out.push_back(Error(path, std::string("exports no ") + name));
  }
}

void CheckPlugin(Problems& out, std::u16string_view programFolder) {
  const std::string path = win::ToUtf8(PluginPath(programFolder));
  if (std::string problem = PluginFileProblem(path); !problem.empty()) {
    out.push_back(Error(path, problem));
    return;
  }
  // Loading runs the plug-in's static constructors, as the panel would; no
  // command is sent.
  win::HMODULE module = LoadOrReport(out, path);
  if (!module) return;
  if (!win::GetProcAddress(module, "Command")) out.push_back(Error(path, MissingCommandCause(module)));
  if (const app::PluginVersionCheck version = app::CheckPluginVersion(module); !version.accepted)
    out.push_back(Error(path, version.reason));
}

// Paths are built by plain concatenation, so the folder has to end with a slash: "panel" becomes
// "panel/", "panel/" stays, and an empty argument becomes "./". Substituting "." also keeps back()
// from being called on an empty string.
std::u16string FolderArgument(const char* text) {
  std::string folder = *text ? text : ".";
  if (folder.back() != '/') folder += '/';
  return win::FromUtf8(folder);
}

}  // namespace

Problems CheckProgramFolder(std::u16string_view programFolder) {
  struct stat st {};
  const std::string folder = win::ToUtf8(programFolder);
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {Error(folder, "is not a folder")};
  Problems out = CheckDescriptors(programFolder);
  // CheckDescriptors returns at once when the program's AppSetup.ini is absent, so that error is
  // the first entry. It is recognised by its wording, which has to stay in step with the message
  // in Diagnostics.cpp. Without this test PluginPath would yield the program folder itself, and a
  // second error would blame an empty MainDll.
  const bool descriptorsFound =
      out.empty() || out.front().cause.find("is missing: it names the application") == std::string::npos;
  if (descriptorsFound) CheckPlugin(out, programFolder);
  CheckPixolo(out, folder);
  CheckSkin(out, folder);
  return out;
}

int RunCheck(std::u16string_view programFolder) {
  const Problems problems = CheckProgramFolder(programFolder);
  // Warnings are counted and printed but leave the exit status at 0: two warnings and no error end
  // as "sound (2 warnings)".
  int errors = 0, warnings = 0;
  for (const Problem& p : problems) {
    std::printf("%s\n", FormatProblem(p).c_str());
    (p.IsError() ? errors : warnings)++;
  }
  const std::string folder = win::ToUtf8(programFolder);
  if (errors == 0)
    std::printf("%s: sound (%d warning%s)\n", folder.c_str(), warnings, warnings == 1 ? "" : "s");
  else
    std::printf("%s: %d error%s, %d warning%s\n", folder.c_str(), errors, errors == 1 ? "" : "s", warnings,
                warnings == 1 ? "" : "s");
  std::fflush(stdout);
  return errors == 0 ? 0 : 1;
}

int RunCheckCommand(int argc, char** argv) {
  // The -1 must stay distinct from the exit statuses 0, 1 and 2, since it stands for running the
  // panel. --check counts only as the first argument.
  if (argc < 2 || std::strcmp(argv[1], "--check") != 0) return -1;
  if (argc > 3) {
    std::fprintf(stderr, "usage: vorlane --check [FOLDER]\n");
    return 2;
  }
  return RunCheck(argc == 3 ? FolderArgument(argv[2]) : gs::ProgramFolder());
}
