/* A plug-in that answers nothing, built several times with the SDK version
 * it claims: PLUGIN_SDK_VERSION set writes that number instead of the
 * header's, PLUGIN_NO_VERSION leaves the symbol out (a plug-in built before
 * it existed). */
#if defined(PLUGIN_SDK_VERSION) || defined(PLUGIN_NO_VERSION)
#define VORLANE_NO_SDK_VERSION_SYMBOL
#endif
#include "vorlane/plugin.h"

#ifdef PLUGIN_SDK_VERSION
__attribute__((visibility("default"))) const uint32_t VorlaneSdkVersion = PLUGIN_SDK_VERSION;
#endif

__attribute__((visibility("default"))) int32_t Command(uint32_t code, void* param) {
  (void)code;
  (void)param;
  return 0;
}
