#pragma once
// The application plug-in's descriptors and binding.
//
// The panel serves one application. Its own AppSetup.ini (section Setup) names
// the application's folder (Name), its id (AppID) and its plug-in (MainDll).
// The application folder holds the plug-in and the application's AppSetup.ini
// and SubAppSetup.ini, which are read into an AppSetupInfo for the plug-in.
//
// Binding loads the plug-in and runs the load exchange; the start exchange
// runs the first time the application is shown. Every call into the plug-in
// goes through SendCommand, so no exception crosses the boundary in either
// direction (HostCallback catches what its handlers throw).
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Diagnostics.h"
#include "vorlane/plugin.h"

// The host's side of one bound plug-in: the AppData record the plug-in sees
// and every block the host hands it, owned here for as long as the record
// lives (in the panel, the life of the process). The record never moves.
struct AppRecord {
  AppData data{};
  AppSetupInfo info{};
  std::vector<std::uint32_t> blockA;
  AppItemList items{};
  std::vector<AppListItem> entries;
  std::vector<std::uint32_t> blockB;
  MessageHook hook{};

  AppRecord() = default;
  AppRecord(const AppRecord&) = delete;
  AppRecord& operator=(const AppRecord&) = delete;
};

// Bound plug-ins by application id.
using AppMap = std::map<std::int32_t, std::unique_ptr<AppRecord>>;

// The most list entries the host allocates for APCMD_INIT_LIST. A larger count
// is answered as an empty list (count reset to 0, no second call).
constexpr std::uint32_t kMaxAppListEntries = 1u << 16;

// ---- Descriptors -------------------------------------------------------------

// Fills `info` from "<folder>/AppSetup.ini" and "<folder>/SubAppSetup.ini";
// `folder` is the application folder with its trailing "/". Missing files or
// keys give empty strings and zeros; every string is cut to its field.
void ReadAppSetup(std::u16string_view folder, AppSetupInfo& info);

// A value of section Setup of the program's own AppSetup.ini in
// `programFolder` (ProgramFolder() by default), read into a 260-unit buffer
// with an empty default.
std::u16string ReadProgramSetup(const char16_t* key);
std::u16string ReadProgramSetup(std::u16string_view programFolder, const char16_t* key);

// The panel's application id: the program's AppID narrowed to the system
// code page and read with hexadecimal allowed; 0 when it holds no number.
std::int32_t ReadProgramAppID();
std::int32_t ReadProgramAppID(std::u16string_view programFolder);

// ---- Binding and exchanges -------------------------------------------------

// Reads Name and MainDll from the program's AppSetup.ini, binds
// "<programFolder><Name>/<MainDll>" and files the record under its AppID.
// When the plug-in cannot be bound the map stays as it was.
//
// Whatever keeps the application from loading or showing, and whatever in the
// descriptors looks like a mistake, is written to standard error, one line per
// problem naming the file and the cause, and kept in LastLoadReport().
void LoadApp(AppMap& apps);
void LoadApp(AppMap& apps, std::u16string_view programFolder);

// What the last LoadApp found. `shown` is true when the plug-in is bound under
// the program's own AppID (not 0), that is when the panel will show it.
struct LoadReport {
  bool shown = false;
  std::u16string programFolder;
  Problems problems;
};
const LoadReport& LastLoadReport();

// One line for the panel when the last LoadApp left it without an
// application: the main cause and the file's name relative to the program
// folder. Empty when the application is shown.
std::string LoadFailureLine();

// Loads the plug-in at `dllPath`, resolves "Command" and runs the load exchange
// (APCMD_INIT_WORD, APCMD_GET_LAYOUT, APCMD_INIT_BLOCK_A, APCMD_INIT_LIST once
// or twice, APCMD_INIT_BLOCK_B) into `record`. False when the file cannot be
// loaded or has no "Command" export; then no command has been sent, and
// `why` (when given) says why, without the file's name.
bool BindPlugin(AppRecord& record, std::u16string_view dllPath, std::string* why = nullptr);

// The start exchange: APCMD_GET_IDLE_PROC, APCMD_GET_MESSAGE_HOOK, then
// APCMD_REGISTER_HOST with a registration record that lives for this call
// only. Afterwards Windows holds the plug-in's window list (or null) and
// Started is 1.
void RunStartExchange(AppData& app, void* application, std::uint32_t panelWindow);

// Sends APCMD_STOP with the current application's id.
void SendStop(AppData& app, std::uint32_t currentId);

// Calls the plug-in's Command. Returns its result, or 0 when the plug-in has
// no Command or lets an exception escape (which is reported and dropped).
std::int32_t SendCommand(AppData& app, std::uint32_t code, void* param) noexcept;

// The relays: the idle procedure with 0, and the message hook with its data,
// the message and the handled flag. Nothing happens when the plug-in gave no
// procedure; exceptions are reported and dropped.
void RelayIdle(AppData& app) noexcept;
void RelayMessage(AppData& app, VlMsg* msg, std::uint8_t* handled) noexcept;

// ---- The host callback -----------------------------------------------------

// The host's entry for plug-in messages; its address travels in
// HostRegistration. Passes every message to the installed handler and always
// returns 1. What a handler throws is given to the exception reporter, never
// to the plug-in.
extern "C" std::int32_t HostCallback(std::uint32_t code, void* data);

using HostMessageHandler = std::function<void(std::uint32_t code, void* data)>;
using HostExceptionReporter = std::function<void(std::exception_ptr)>;

// Installs the handler of plug-in messages (empty: messages do nothing).
void SetHostMessageHandler(HostMessageHandler handler);
// Installs what shows an exception that a handler or a plug-in let escape.
// By default its description goes to standard error.
void SetHostExceptionReporter(HostExceptionReporter reporter);
