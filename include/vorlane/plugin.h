/* Vorlane plug-in interface: the codes, records and entry points shared by
 * the panel and the application plug-in it hosts. Usable from C and C++.
 *
 * A plug-in is a shared object exporting
 *
 *     extern "C" int32_t Command(uint32_t code, void* param);
 *
 * The panel loads it, drives it with the APCMD_* commands in a fixed order and
 * hands it the host callback, through which the plug-in sends APMSG_* messages.
 * Everything happens on the panel's one GUI thread: call the host callback
 * from within a command or from your own windows' message handling only.
 *
 * Layout rules. Integers are little-endian; handles (windows, bitmaps) are
 * 32-bit ids on every architecture; text is UTF-16 (char16_t in C++, uint16_t
 * in C), string fields hold at most 255 units plus a terminating zero.
 * Pointer fields have the native width. In a 32-bit build every record has the
 * exact offsets and sizes listed beside it; the 64-bit offsets of the records
 * with pointers are listed as well, and both are checked at compile time.
 *
 * Ownership. The host allocates and owns AppData, AppSetupInfo and every block
 * it hands over, for the life of the process. The plug-in owns its
 * AppWindowList (which must stay valid while it is loaded), the content of
 * its list entries and every bitmap handle it receives with
 * APMSG_GET_BACKGROUND. The plug-in is never unloaded.
 *
 * Exceptions must not leave Command or any procedure the host calls. The host
 * catches what escapes anyway, but a plug-in must not rely on it.
 *
 * Version. Including this header puts the symbol VorlaneSdkVersion, the SDK
 * version the plug-in is built for, into the plug-in; the panel refuses a
 * plug-in built for a newer SDK than its own (see version.h). A plug-in
 * without the symbol (built before it existed) is loaded as before. */
#ifndef VORLANE_PLUGIN_H
#define VORLANE_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#include "vorlane/msg.h"
#include "vorlane/version.h"

#ifdef __cplusplus
extern "C" {
typedef char16_t VlChar16;
#else
typedef uint16_t VlChar16;
#endif

/* ---- Commands: host to plug-in, through Command ------------------------ */

/* Load exchange, in this order, once per process. */
#define APCMD_INIT_WORD    0x20015u /* param: int32_t* (AppData.InitReply, 0) */
#define APCMD_GET_LAYOUT   0x20010u /* param: AppData* (LayoutMode 0) */
#define APCMD_INIT_BLOCK_A 0x20006u /* param: void** (&AppData.BlockA; first word of the block is 0) */
#define APCMD_INIT_LIST    0x20008u /* param: AppItemList** (&AppData.Items); sent again when the count is not 0 */
#define APCMD_INIT_BLOCK_B 0x2000Bu /* param: void** (&AppData.BlockB; first word of the block is 0) */
/* Start exchange, in this order, the first time the application is shown. */
#define APCMD_GET_IDLE_PROC    0x2000Du /* param: AppIdleProc* (&AppData.IdleProc, null) */
#define APCMD_GET_MESSAGE_HOOK 0x20009u /* param: MessageHook** (&AppData.Hook; the record is zero) */
#define APCMD_REGISTER_HOST    0x20002u /* param: HostRegistration* */
/* Notices. */
#define APCMD_STOP      0x20003u /* param: StopRequest*; the panel is closing */
#define APCMD_MINIMIZED 0x20016u /* param: null */
#define APCMD_RESTORED  0x20017u /* param: null */

/* ---- Messages: plug-in to host, through the host callback -------------- */
/* Every message returns 1; codes not listed here do nothing. */
#define APMSG_STATUS         0x10005u /* data: StatusData* */
#define APMSG_MASK_ON        0x10007u /* data: not read */
#define APMSG_MASK_OFF       0x10008u /* data: not read */
#define APMSG_GET_PANEL_SIZE 0x10009u /* data: PanelSize*, filled by the host */
#define APMSG_GET_BACKGROUND 0x10018u /* data: BackgroundRequest*; the host writes a bitmap handle */

/* Status values of StatusData that the host acts on. */
#define APSTATUS_HIDE_INFO 0 /* hide the information line, show the text */
#define APSTATUS_SHOW_INFO 1 /* show the information line and the text */

/* ---- Entry points --------------------------------------------------------- */

/* The plug-in's export "Command". The host ignores the result. */
typedef int32_t (*AppCommandProc)(uint32_t code, void* param);
/* The host's callback, handed over with APCMD_REGISTER_HOST. Returns 1. */
typedef int32_t (*HostCallbackProc)(uint32_t code, void* data);
/* The plug-in's idle procedure; the host calls it with 0 when idle. */
typedef void (*AppIdleProc)(uint32_t arg);
/* The plug-in's message hook: sees every message the panel dispatches, and
 * sets *handled to 1 to keep the panel from handling it. */
typedef void (*AppMessageHookProc)(void* data, VlMsg* msg, uint8_t* handled);

#define VL_STRING_FIELD 256

/* ---- The SDK version the plug-in is built for --------------------------- */

/* Defined (weak, so every file of a plug-in may include this header) and
 * exported by every object that includes this header, unless it defines
 * VORLANE_NO_SDK_VERSION_SYMBOL first. The panel reads it from the plug-in
 * file only, never from the libraries the plug-in links. */
#ifndef VORLANE_NO_SDK_VERSION_SYMBOL
#ifdef __cplusplus
#define VL_DEFINE_EXTERN extern /* a const with an initializer is external only when said so */
#else
#define VL_DEFINE_EXTERN
#endif
VL_DEFINE_EXTERN const uint32_t VorlaneSdkVersion __attribute__((weak, used, visibility("default"))) =
    VORLANE_SDK_VERSION;
#undef VL_DEFINE_EXTERN
#endif

/* ---- Records ---------------------------------------------------------- */

/* The application descriptor, read from the application folder's AppSetup.ini
 * and SubAppSetup.ini. 4140 bytes, same layout on every architecture. */
typedef struct AppSetupInfo {
  VlChar16 Name[VL_STRING_FIELD];        /*    0 */
  int32_t AppID;                         /*  512 */
  VlChar16 BarIcon[VL_STRING_FIELD];     /*  516: folder + "/" + BarIcon */
  int32_t GroupID;                       /* 1028 */
  int32_t SubGroupID;                    /* 1032 */
  int32_t Order;                         /* 1036 */
  int32_t BarItem;                       /* 1040 */
  int32_t StartType;                     /* 1044 */
  int32_t IsMatrix;                      /* 1048 */
  VlChar16 Folder[VL_STRING_FIELD];      /* 1052: the application folder, ends with "/" */
  VlChar16 Version[VL_STRING_FIELD];     /* 1564 */
  int32_t Appendable;                    /* 2076 */
  int32_t IsHideInAppStatus;             /* 2080 */
  VlChar16 SubTitle[VL_STRING_FIELD];    /* 2084: from SubAppSetup.ini */
  int32_t NextReplace;                   /* 2596 */
  VlChar16 FileExt[VL_STRING_FIELD];     /* 2600: upper case */
  VlChar16 AppIcon[VL_STRING_FIELD];     /* 3112: folder + AppIcon */
  uint8_t HasAppIcon;                    /* 3624 */
  uint8_t Reserved1;                     /* 3625 */
  VlChar16 DisplayName[VL_STRING_FIELD]; /* 3626 */
  uint8_t Reserved2[2];                  /* 4138 */
} AppSetupInfo;                          /* 4140 */

/* One window of the plug-in. 20 bytes on every architecture. */
typedef struct AppWindowItem {
  uint32_t Reserved0; /*  0: not read by the host */
  uint32_t Window;    /*  4: window handle */
  int32_t Width;      /*  8 */
  int32_t Height;     /* 12 */
  uint32_t Reserved1; /* 16: not read by the host */
} AppWindowItem;

/* The plug-in's windows: the host uses entry 0, and entry 1 when Count >= 2.
 *                       32-bit  64-bit */
typedef struct AppWindowList {
  uint32_t Count;       /*  0       0 */
  AppWindowItem* Items; /*  4       8 */
} AppWindowList;        /*  8      16 */

/* An entry of the APCMD_INIT_LIST list; its content is the plug-in's. */
typedef struct AppListItem {
  uint32_t Words[5];
} AppListItem; /* 20 */

/* List header of APCMD_INIT_LIST: the plug-in writes Count on the first call;
 * when it is not 0, the host allocates Count entries and asks again. */
typedef struct AppItemList {
  uint32_t Count;     /*  0       0 */
  AppListItem* Items; /*  4       8 */
} AppItemList;        /*  8      16 */

typedef struct MessageHook {
  AppMessageHookProc Code; /*  0       0: null when the plug-in installs no hook */
  void* Data;              /*  4       8: passed back to Code */
} MessageHook;             /*  8      16 */

/* One per loaded plug-in, owned by the host; the plug-in receives its address
 * with APCMD_GET_LAYOUT. */
typedef struct AppData {
  int32_t LayoutMode;     /*  0       0: 0 shows a second window beside the first */
  int32_t InitReply;      /*  4       4 */
  int32_t Started;        /*  8       8: 1 once the start exchange has run */
  int32_t Active;         /* 12      12 */
  AppCommandProc Command; /* 16      16 */
  void* Module;           /* 20      24: library handle */
  AppWindowList* Windows; /* 24      32: null until APCMD_REGISTER_HOST */
  AppSetupInfo* Info;     /* 28      40 */
  void* BlockA;           /* 32      48: 3344 bytes */
  AppItemList* Items;     /* 36      56 */
  MessageHook* Hook;      /* 40      64 */
  void* BlockB;           /* 44      72: 36228 bytes */
  AppIdleProc IdleProc;   /* 48      80 */
} AppData;                /* 52      88 */
typedef AppData _AppData;

#define APP_BLOCK_A_SIZE 3344
#define APP_BLOCK_B_SIZE 36228

/* Allocated by the host for one APCMD_REGISTER_HOST call: do not keep its
 * address. */
typedef struct HostRegistration {
  void* Application;         /*  0       0: the panel's application object */
  uint32_t Panel;            /*  4       8: window handle of the panel */
  HostCallbackProc Callback; /*  8      16 */
  AppWindowList* Windows;    /* 12      24: out, 0 on entry */
} HostRegistration;          /* 16      32 */

/* 12 bytes on every architecture. */
typedef struct StopRequest {
  uint32_t AppID;       /* 0: the current application's id */
  uint32_t Reserved[2]; /* 4, 8: zero */
} StopRequest;

/* The host reads Text up to its terminating zero and never beyond 256
 * units. */
typedef struct StatusData {
  int32_t Status;                 /* 0 */
  VlChar16 Text[VL_STRING_FIELD]; /* 4 */
} StatusData;                     /* 516 */

/* 16 bytes on every architecture, written by the host. */
typedef struct PanelSize {
  int32_t Reserved[2]; /* 0, 4: zero */
  int32_t Width;       /* 8 */
  int32_t Height;      /* 12 */
} PanelSize;

/* 12 bytes on every architecture. */
typedef struct BackgroundRequest {
  int32_t Width;   /* 0 */
  int32_t Height;  /* 4 */
  uint32_t Bitmap; /* 8: out, the plug-in's from then on */
} BackgroundRequest;

/* ---- Layout checks ---------------------------------------------------- */

#ifdef __cplusplus
#define VL_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define VL_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

VL_STATIC_ASSERT(sizeof(VlChar16) == 2, "UTF-16 units");
VL_STATIC_ASSERT(sizeof(AppSetupInfo) == 4140, "AppSetupInfo size");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, AppID) == 0x200, "AppSetupInfo.AppID");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, BarIcon) == 0x204, "AppSetupInfo.BarIcon");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, GroupID) == 0x404, "AppSetupInfo.GroupID");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, SubGroupID) == 0x408, "AppSetupInfo.SubGroupID");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, Order) == 0x40C, "AppSetupInfo.Order");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, BarItem) == 0x410, "AppSetupInfo.BarItem");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, StartType) == 0x414, "AppSetupInfo.StartType");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, IsMatrix) == 0x418, "AppSetupInfo.IsMatrix");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, Folder) == 0x41C, "AppSetupInfo.Folder");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, Version) == 0x61C, "AppSetupInfo.Version");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, Appendable) == 0x81C, "AppSetupInfo.Appendable");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, IsHideInAppStatus) == 0x820, "AppSetupInfo.IsHideInAppStatus");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, SubTitle) == 0x824, "AppSetupInfo.SubTitle");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, NextReplace) == 0xA24, "AppSetupInfo.NextReplace");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, FileExt) == 0xA28, "AppSetupInfo.FileExt");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, AppIcon) == 0xC28, "AppSetupInfo.AppIcon");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, HasAppIcon) == 0xE28, "AppSetupInfo.HasAppIcon");
VL_STATIC_ASSERT(offsetof(AppSetupInfo, DisplayName) == 0xE2A, "AppSetupInfo.DisplayName");

VL_STATIC_ASSERT(sizeof(AppWindowItem) == 20, "AppWindowItem size");
VL_STATIC_ASSERT(offsetof(AppWindowItem, Window) == 4, "AppWindowItem.Window");
VL_STATIC_ASSERT(offsetof(AppWindowItem, Width) == 8, "AppWindowItem.Width");
VL_STATIC_ASSERT(offsetof(AppWindowItem, Height) == 12, "AppWindowItem.Height");
VL_STATIC_ASSERT(sizeof(AppListItem) == 20, "AppListItem size");
VL_STATIC_ASSERT(sizeof(StopRequest) == 12, "StopRequest size");
VL_STATIC_ASSERT(offsetof(StatusData, Text) == 4, "StatusData.Text");
VL_STATIC_ASSERT(sizeof(PanelSize) == 16, "PanelSize size");
VL_STATIC_ASSERT(offsetof(PanelSize, Width) == 8, "PanelSize.Width");
VL_STATIC_ASSERT(offsetof(PanelSize, Height) == 12, "PanelSize.Height");
VL_STATIC_ASSERT(sizeof(BackgroundRequest) == 12, "BackgroundRequest size");
VL_STATIC_ASSERT(offsetof(BackgroundRequest, Bitmap) == 8, "BackgroundRequest.Bitmap");

/* Records with pointers: the 32-bit layout is the reference; 64-bit builds
 * keep the field order with 8-byte pointers. P is the pointer width. */
#define VL_P ((size_t)sizeof(void*))
VL_STATIC_ASSERT(sizeof(void*) == 4 || sizeof(void*) == 8, "pointer width");
VL_STATIC_ASSERT(offsetof(AppWindowList, Items) == VL_P, "AppWindowList.Items");
VL_STATIC_ASSERT(sizeof(AppWindowList) == 2 * VL_P, "AppWindowList size");
VL_STATIC_ASSERT(offsetof(AppItemList, Items) == VL_P, "AppItemList.Items");
VL_STATIC_ASSERT(sizeof(AppItemList) == 2 * VL_P, "AppItemList size");
VL_STATIC_ASSERT(offsetof(MessageHook, Data) == VL_P, "MessageHook.Data");
VL_STATIC_ASSERT(sizeof(MessageHook) == 2 * VL_P, "MessageHook size");
VL_STATIC_ASSERT(offsetof(AppData, Command) == 16, "AppData.Command");
VL_STATIC_ASSERT(offsetof(AppData, Module) == 16 + VL_P, "AppData.Module");
VL_STATIC_ASSERT(offsetof(AppData, Windows) == 16 + 2 * VL_P, "AppData.Windows");
VL_STATIC_ASSERT(offsetof(AppData, Info) == 16 + 3 * VL_P, "AppData.Info");
VL_STATIC_ASSERT(offsetof(AppData, BlockA) == 16 + 4 * VL_P, "AppData.BlockA");
VL_STATIC_ASSERT(offsetof(AppData, Items) == 16 + 5 * VL_P, "AppData.Items");
VL_STATIC_ASSERT(offsetof(AppData, Hook) == 16 + 6 * VL_P, "AppData.Hook");
VL_STATIC_ASSERT(offsetof(AppData, BlockB) == 16 + 7 * VL_P, "AppData.BlockB");
VL_STATIC_ASSERT(offsetof(AppData, IdleProc) == 16 + 8 * VL_P, "AppData.IdleProc");
VL_STATIC_ASSERT(sizeof(AppData) == 16 + 9 * VL_P, "AppData size");
VL_STATIC_ASSERT(offsetof(HostRegistration, Panel) == VL_P, "HostRegistration.Panel");
VL_STATIC_ASSERT(offsetof(HostRegistration, Callback) == 2 * VL_P, "HostRegistration.Callback");
VL_STATIC_ASSERT(offsetof(HostRegistration, Windows) == 3 * VL_P, "HostRegistration.Windows");
VL_STATIC_ASSERT(sizeof(HostRegistration) == 4 * VL_P, "HostRegistration size");
#undef VL_P

#ifdef __cplusplus
}
#endif

#endif
