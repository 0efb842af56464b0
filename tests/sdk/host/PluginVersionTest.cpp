// The SDK version a plug-in carries and the panel's decision: plug-ins built
// for the panel's own or an older minor version load, newer minor or other
// major versions are refused with both versions named, and a plug-in without
// the version (built before it existed) loads as before, even when a library
// it links carries one. The checker reports the same cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Apploader.h"
#include "app/Checker.h"
#include "app/Diagnostics.h"
#include "app/PluginVersion.h"
#include "platform/base/Module.h"
#include "platform/base/Strings.h"
#include "vorlane/version.h"

namespace {

std::string Fixture(const char* name) { return std::string(VORLANE_SDK_FIXTURES) + "/" + name + ".so"; }

struct Case {
  const char* plugin;
  std::uint32_t host;
  bool accepted;
  bool carries;
  std::uint32_t version;
};

TEST(PluginVersion, TableOfVersions) {
  const Case cases[] = {
      {"vp_current", VORLANE_SDK_VERSION, true, true, VORLANE_SDK_VERSION},
      {"vp_1_1_0", 0x010100, true, true, 0x010100},
      {"vp_1_1_0", 0x010200, true, true, 0x010100},   // older minor
      {"vp_1_1_7", 0x010100, true, true, 0x010107},   // newer patch only
      {"vp_1_1_0", 0x010000, false, true, 0x010100},  // newer minor
      {"vp_2_0_0", 0x010900, false, true, 0x020000},  // newer major
      {"vp_0_9_0", 0x010000, false, true, 0x000900},  // older major
      {"vp_none", 0x010000, true, false, 0},
      {"vp_none_linking_current", 0x000100, true, false, 0},  // the library's symbol does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plugin) + " on " + app::SdkVersionText(c.host));
    win::HMODULE module = win::LoadLibraryA(Fixture(c.plugin).c_str());
    ASSERT_NE(module, nullptr);
    const app::PluginVersionCheck check = app::CheckPluginVersion(module, c.host);
    EXPECT_EQ(check.accepted, c.accepted);
    EXPECT_EQ(check.carriesVersion, c.carries);
    EXPECT_EQ(check.version, c.version);
    EXPECT_EQ(check.reason.empty(), c.accepted);
    if (!c.accepted) {
      EXPECT_NE(check.reason.find("SDK " + app::SdkVersionText(c.version)), std::string::npos) << check.reason;
      EXPECT_NE(check.reason.find("SDK " + app::SdkVersionText(c.host)), std::string::npos) << check.reason;
    }
  }
}

TEST(PluginVersion, PanelAndCheckerRefuseANewerPluginAndSayWhy) {
  const std::string path = Fixture("vp_2_0_0");
  const std::string cause =
      "built for Vorlane SDK 2.0.0, but this panel has SDK " + app::SdkVersionText(VORLANE_SDK_VERSION);
  AppRecord record;
  std::string why;
  EXPECT_FALSE(BindPlugin(record, win::FromUtf8(path), &why));
  EXPECT_EQ(why.find(cause), 0u) << why;
  EXPECT_EQ(record.data.Command, nullptr);  // nothing was sent to it

  AppRecord old;
  EXPECT_TRUE(BindPlugin(old, win::FromUtf8(Fixture("vp_none"))));
  AppRecord current;
  EXPECT_TRUE(BindPlugin(current, win::FromUtf8(Fixture("vp_current"))));

  // The checker names the plug-in file and the same cause.
  const std::filesystem::path folder = std::filesystem::path(VORLANE_SDK_FIXTURES) / "checked";
  std::filesystem::create_directories(folder / "Newer");
  std::filesystem::copy_file(path, folder / "Newer" / "newer.so", std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder / "AppSetup.ini") << "[Setup]\nName=Newer\nAppID=0x7001\nMainDll=newer.so\n";
  std::ofstream(folder / "Newer" / "AppSetup.ini") << "[Setup]\nAppID=0x7001\nDisplayName=Newer\n";
  bool named = false;
  for (const Problem& p : CheckProgramFolder(win::FromUtf8(folder.string() + "/")))
    if (p.file == (folder / "Newer" / "newer.so").string() && p.cause.find(cause) == 0 && p.IsError()) named = true;
  EXPECT_TRUE(named);
}

}  // namespace
