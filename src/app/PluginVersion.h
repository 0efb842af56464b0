#pragma once
// The SDK version a plug-in was built for, and whether this panel may load it.
//
// Every plug-in built with the SDK's plugin.h carries the symbol
// VorlaneSdkVersion. The panel loads a plug-in built for its own major
// version and the same or an older minor version; a plug-in built for a newer
// minor or another major version may call what this panel lacks, and is
// refused. A plug-in without the symbol was built before it existed and is
// loaded as before.
#include "platform/base/Types.h"

#include <cstdint>
#include <string>

namespace app {

struct PluginVersionCheck {
  bool accepted = true;
  bool carriesVersion = false;
  std::uint32_t version = 0;  // valid when carriesVersion
  std::string reason;         // why it is refused; empty when accepted
};

// Reads the version from the plug-in file itself (never from a library it
// links) and compares it with `hostVersion` (the panel's own by default).
PluginVersionCheck CheckPluginVersion(win::HMODULE module, std::uint32_t hostVersion);
PluginVersionCheck CheckPluginVersion(win::HMODULE module);

// Whether a plug-in built for `pluginVersion` may run on `hostVersion`.
bool SdkVersionAccepted(std::uint32_t pluginVersion, std::uint32_t hostVersion);
// "1.2.0".
std::string SdkVersionText(std::uint32_t version);

}  // namespace app
