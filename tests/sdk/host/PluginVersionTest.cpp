// The SDK version a plug-in carries and the panel's decision: plug-ins built
// for the panel's own or an older minor version load, newer minor or other
// major versions are refused with both versions named, and a plug-in without
// the version (built before it existed) loads as before, even when a library
// it links carries one.
#include <gtest/gtest.h>

#include <string>

#include "app/Apploader.h"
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
      {"vp_1_1_0", 0x010200, true, true, 0x010100},  // older minor
      {"vp_1_1_7", 0x010100, true, true, 0x010107},  // newer patch only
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

TEST(PluginVersion, PanelRefusesANewerPluginAndSaysWhy) {
  const std::string path = Fixture("vp_2_0_0");
  AppRecord record;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BindPlugin(record, win::FromUtf8(path)));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(path + ": built for Vorlane SDK 2.0.0, but this panel has SDK " +
                     app::SdkVersionText(VORLANE_SDK_VERSION)),
            std::string::npos)
      << err;
  EXPECT_EQ(record.data.Command, nullptr);  // nothing was sent to it

  AppRecord old;
  EXPECT_TRUE(BindPlugin(old, win::FromUtf8(Fixture("vp_none"))));
  AppRecord current;
  EXPECT_TRUE(BindPlugin(current, win::FromUtf8(Fixture("vp_current"))));
}

}  // namespace
