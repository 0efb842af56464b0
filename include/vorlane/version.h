/* The version of the plug-in SDK: the headers, the C interface and the C++
 * kit that libvorlanekit.so exports. Usable from C and C++.
 *
 * The major number changes when something a plug-in uses is removed or
 * changes its meaning; the minor number when something is added; the patch
 * number for fixes only. The panel loads a plug-in built for its own or an
 * older minor version of the same major version, and refuses one built for a
 * newer minor or another major version, naming both. */
#ifndef VORLANE_VERSION_H
#define VORLANE_VERSION_H

#define VORLANE_SDK_VERSION_MAJOR 1
#define VORLANE_SDK_VERSION_MINOR 0
#define VORLANE_SDK_VERSION_PATCH 0

/* One number: 0x00MMmmpp (major, minor, patch). */
#define VORLANE_SDK_VERSION \
  ((VORLANE_SDK_VERSION_MAJOR << 16) | (VORLANE_SDK_VERSION_MINOR << 8) | VORLANE_SDK_VERSION_PATCH)

#define VORLANE_SDK_VERSION_MAJOR_OF(v) (((v) >> 16) & 0xFF)
#define VORLANE_SDK_VERSION_MINOR_OF(v) (((v) >> 8) & 0xFF)
#define VORLANE_SDK_VERSION_PATCH_OF(v) ((v)&0xFF)

/* The name of the symbol through which a plug-in tells the panel the SDK
 * version it was built for (see plugin.h, which defines it). */
#define VORLANE_SDK_VERSION_SYMBOL "VorlaneSdkVersion"

#endif
