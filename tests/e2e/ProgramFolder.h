#pragma once
// A program folder for end-to-end tests of the panel: the staged program and
// kit, the skin, and one application (the demo or the recording plug-in).
#include "X11Fixture.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

// The panel on the tests' 1920 x 1080 screen, centred on its work area, and a
// point well inside each caption button in panel coordinates.
constexpr int kPanelW = 1019, kPanelH = 559;
constexpr int kPanelX = (1920 - kPanelW) / 2, kPanelY = (1080 - kPanelH) / 2;
constexpr win::POINT kClose{990 + 6, 8 + 6}, kMinimize{955 + 6, 5 + 6};
// The windows a running panel with the demo application shows: the panel and
// the demo's two.
constexpr std::size_t kDemoWindows = 3;
// Where the panel puts the demo's two 480 x 470 windows, in panel
// coordinates: side by side, the pair centred below the title band and
// nudged onto the skin's frame. They are created elsewhere and moved there.
constexpr win::RECT kDemoWindowPlaces[] = {{27, 59, 27 + 480, 59 + 470}, {507, 59, 507 + 480, 59 + 470}};

// Whether the demo's windows are among `shown` (the panel may be there too),
// viewable and where the panel puts them when it sits at its start place.
inline bool DemoWindowsPlaced(const std::vector<XWinInfo>& shown) {
  for (const win::RECT& r : kDemoWindowPlaces) {
    auto there = [&](const XWinInfo& w) {
      return w.viewable && w.x == kPanelX + r.left && w.y == kPanelY + r.top && w.width == r.right - r.left &&
             w.height == r.bottom - r.top;
    };
    if (std::none_of(shown.begin(), shown.end(), there)) return false;
  }
  return true;
}

// A program folder: the staged program and kit, the skin, and one application.
class ProgramFolder {
  using path = fs::path;

 public:
  enum class App { Demo, Recorder };

  ProgramFolder(const std::string& name, App app) {
    m_dir = fs::path(ArtifactPath("")) / ("panel-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    fs::path stage = VORLANE_STAGE;
    // Copies, since the program finds its folder through /proc/self/exe.
    for (const char* f : {"vorlane", "libvorlanekit.so", "Pixolo.dll"}) fs::copy_file(stage / f, m_dir / f);
    fs::create_directory_symlink(stage / "image", m_dir / "image");
    std::string dll;
    if (app == App::Demo) {
      fs::create_directory_symlink(stage / "SysMon", m_dir / name);
      dll = "sysmon.so";
    } else {
      fs::create_directory(m_dir / name);
      fs::copy_file(fs::path(VORLANE_RECORDER_DIR) / "Recorder.dll", m_dir / name / "Recorder.dll");
      for (const char* f : {"AppSetup.ini", "SubAppSetup.ini"}) fs::copy_file(stage / "SysMon" / f, m_dir / name / f);
      dll = "Recorder.dll";
    }
    std::ofstream(m_dir / "AppSetup.ini") << "[Setup]\nName=" << name << "\nAppID=0x5301\nMainDll=" << dll << "\n";
  }
  ~ProgramFolder() {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  std::string program() const { return (m_dir / "vorlane").string(); }
  std::string log() const { return (m_dir / "commands.log").string(); }

 private:
  fs::path m_dir;
};

}  // namespace e2e
