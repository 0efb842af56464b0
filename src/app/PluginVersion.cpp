/*
 * Reads a version number out of a loaded plug-in and decides whether it suits the host's.
 * CheckPluginVersion looks the symbol up, confirms that the plug-in itself defines it, copies the
 * value and lets SdkVersionAccepted judge it. A refusal carries a text built with SdkVersionText.
 */
#include "app/PluginVersion.h"

#include "vorlane/version.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace app {

namespace {

// The link map entry of the object that defines the byte at `address`.
const link_map* ObjectOf(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) return nullptr;
  return map;
}

}  // namespace

std::string SdkVersionText(std::uint32_t version) {
  return std::to_string(VORLANE_SDK_VERSION_MAJOR_OF(version)) + "." +
         std::to_string(VORLANE_SDK_VERSION_MINOR_OF(version)) + "." +
         std::to_string(VORLANE_SDK_VERSION_PATCH_OF(version));
}

// The patch number plays no part: host 1.2.0 accepts 1.2.5 and 1.1.0 but refuses 1.3.0 and 2.0.0.
// A value with bits set in the top byte is refused.
bool SdkVersionAccepted(std::uint32_t pluginVersion, std::uint32_t hostVersion) {
  return VORLANE_SDK_VERSION_MAJOR_OF(pluginVersion) == VORLANE_SDK_VERSION_MAJOR_OF(hostVersion) &&
         VORLANE_SDK_VERSION_MINOR_OF(pluginVersion) <= VORLANE_SDK_VERSION_MINOR_OF(hostVersion) &&
         (pluginVersion >> 24) == 0;
}

PluginVersionCheck CheckPluginVersion(win::HMODULE module, std::uint32_t hostVersion) {
  PluginVersionCheck result;
  // An early return leaves the defaults: accepted, with no version carried.
  if (!module) return result;
  const void* symbol = dlsym(module, VORLANE_SDK_VERSION_SYMBOL);
  if (!symbol) return result;
  // dlsym also searches the libraries the plug-in links: only the plug-in's
  // own definition counts.
  link_map* own = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &own) != 0 || ObjectOf(symbol) != own) return result;

  std::uint32_t version = 0;
  // Copying the bytes makes no assumption about the symbol's alignment.
  std::memcpy(&version, symbol, sizeof version);
  result.carriesVersion = true;
  result.version = version;
  if (!SdkVersionAccepted(version, hostVersion)) {
    result.accepted = false;
    // This only chooses the advice in the message; the refusal is already decided.
    const bool newer = version > hostVersion;
    result.reason = "built for Vorlane SDK " + SdkVersionText(version) + ", but this panel has SDK " +
                    SdkVersionText(hostVersion) +
                    (newer ? " (build the plug-in against this SDK or use a newer panel)"
                           : " (rebuild the plug-in against this SDK)");
  }
  return result;
}

PluginVersionCheck CheckPluginVersion(win::HMODULE module) { return CheckPluginVersion(module, VORLANE_SDK_VERSION); }

}  // namespace app
