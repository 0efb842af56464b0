/* Compiled with -m32 by the test suite: the plug-in records must have exactly
 * these offsets and sizes in a 32-bit build, where every pointer and handle is
 * 4 bytes. Compiles as C and as C++. */
#include "vorlane/plugin.h"

#ifdef __cplusplus
/* A false condition stops the compilation and #c puts its text in the error, so compiling is the
   whole test and nothing has to run. */
#define CHECK(c) static_assert(c, #c)
#else
#define CHECK(c) _Static_assert(c, #c)
#endif

/* Fails in a 64-bit build, which tells a wrong compiler mode apart from a changed record. */
CHECK(sizeof(void*) == 4);

/* Thirteen fields of 4 bytes each: 13 * 4 = 52, with IdleProc at 48 as the last. Inserting or
   reordering a field shifts the offsets below. */
CHECK(sizeof(AppData) == 52);
CHECK(offsetof(AppData, LayoutMode) == 0);
CHECK(offsetof(AppData, InitReply) == 4);
CHECK(offsetof(AppData, Started) == 8);
CHECK(offsetof(AppData, Active) == 12);
CHECK(offsetof(AppData, Command) == 16);
CHECK(offsetof(AppData, Module) == 20);
CHECK(offsetof(AppData, Windows) == 24);
CHECK(offsetof(AppData, Info) == 28);
CHECK(offsetof(AppData, BlockA) == 32);
CHECK(offsetof(AppData, Items) == 36);
CHECK(offsetof(AppData, Hook) == 40);
CHECK(offsetof(AppData, BlockB) == 44);
CHECK(offsetof(AppData, IdleProc) == 48);

/* Large fields fill 512 bytes each, as Name does up to AppID. HasAppIcon takes only 2 bytes, 3624
   to 3626, so DisplayName starts off a 4-byte boundary. The 514 bytes from there to 4140 include
   any padding at the end. */
CHECK(sizeof(AppSetupInfo) == 4140);
CHECK(offsetof(AppSetupInfo, Name) == 0);
CHECK(offsetof(AppSetupInfo, AppID) == 512);
CHECK(offsetof(AppSetupInfo, BarIcon) == 516);
CHECK(offsetof(AppSetupInfo, GroupID) == 1028);
CHECK(offsetof(AppSetupInfo, SubGroupID) == 1032);
CHECK(offsetof(AppSetupInfo, Order) == 1036);
CHECK(offsetof(AppSetupInfo, BarItem) == 1040);
CHECK(offsetof(AppSetupInfo, StartType) == 1044);
CHECK(offsetof(AppSetupInfo, IsMatrix) == 1048);
CHECK(offsetof(AppSetupInfo, Folder) == 1052);
CHECK(offsetof(AppSetupInfo, Version) == 1564);
CHECK(offsetof(AppSetupInfo, Appendable) == 2076);
CHECK(offsetof(AppSetupInfo, IsHideInAppStatus) == 2080);
CHECK(offsetof(AppSetupInfo, SubTitle) == 2084);
CHECK(offsetof(AppSetupInfo, NextReplace) == 2596);
CHECK(offsetof(AppSetupInfo, FileExt) == 2600);
CHECK(offsetof(AppSetupInfo, AppIcon) == 3112);
CHECK(offsetof(AppSetupInfo, HasAppIcon) == 3624);
CHECK(offsetof(AppSetupInfo, DisplayName) == 3626);

CHECK(sizeof(AppWindowList) == 8);
CHECK(offsetof(AppWindowList, Count) == 0);
CHECK(offsetof(AppWindowList, Items) == 4);
CHECK(sizeof(AppWindowItem) == 20);
/* Four bytes come before Window; Reserved1 at 16 fills the item up to its size of 20, which is
   also the step between array elements. */
CHECK(offsetof(AppWindowItem, Window) == 4);
CHECK(offsetof(AppWindowItem, Width) == 8);
CHECK(offsetof(AppWindowItem, Height) == 12);
CHECK(offsetof(AppWindowItem, Reserved1) == 16);
CHECK(sizeof(AppItemList) == 8);
CHECK(offsetof(AppItemList, Items) == 4);
CHECK(sizeof(AppListItem) == 20);
CHECK(sizeof(MessageHook) == 8);
CHECK(offsetof(MessageHook, Code) == 0);
CHECK(offsetof(MessageHook, Data) == 4);
CHECK(sizeof(HostRegistration) == 16);
CHECK(offsetof(HostRegistration, Application) == 0);
CHECK(offsetof(HostRegistration, Panel) == 4);
CHECK(offsetof(HostRegistration, Callback) == 8);
CHECK(offsetof(HostRegistration, Windows) == 12);
CHECK(sizeof(StopRequest) == 12);
CHECK(offsetof(StatusData, Status) == 0);
CHECK(offsetof(StatusData, Text) == 4);
CHECK(sizeof(PanelSize) == 16);
/* Width starts at 8, so the record's first 8 bytes belong to what precedes it. */
CHECK(offsetof(PanelSize, Width) == 8);
CHECK(offsetof(PanelSize, Height) == 12);
CHECK(sizeof(BackgroundRequest) == 12);
CHECK(offsetof(BackgroundRequest, Width) == 0);
CHECK(offsetof(BackgroundRequest, Height) == 4);
CHECK(offsetof(BackgroundRequest, Bitmap) == 8);

/* The message record that hooks receive. */
CHECK(sizeof(VlMsg) == 28);
CHECK(offsetof(VlMsg, message) == 4);
CHECK(offsetof(VlMsg, wParam) == 8);
CHECK(offsetof(VlMsg, lParam) == 12);
CHECK(offsetof(VlMsg, time) == 16);
/* Leaves 28 - 20 = 8 bytes for the point, two 32-bit coordinates. */
CHECK(offsetof(VlMsg, pt) == 20);

/* The entry points take and return 32-bit values. */
static int32_t TestCommand(uint32_t code, void* param) {
  (void)param;
  return (int32_t)code;
}
/* The assignment makes the compiler compare TestCommand's signature with AppCommandProc, so a
   changed parameter or return type shows up here. The variable also gives the static function a
   use. */
AppCommandProc vl_abi_command = TestCommand;
