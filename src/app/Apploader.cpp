/*
 * Reads an application's ini descriptors, loads its plug-in library and carries out the command
 * exchange with it. LoadApp finds the library through the program folder's setup, BindPlugin fills
 * an AppRecord step by step, and RunStartExchange later hands over the host callback and takes the
 * plug-in's window list. Commands to the plug-in and its messages back go through wrappers that
 * catch exceptions and pass them to one replaceable reporter. An AppRecord has to stay at its
 * address once bound, because its AppData points into the record itself.
 */
#include "app/Apploader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "app/CrashReport.h"
#include "app/PluginVersion.h"
#include "gui/widgets/Common.h"
#include "platform/base/IniFile.h"
#include "platform/base/IntParse.h"
#include "platform/base/Module.h"
#include "platform/base/Strings.h"

namespace {

constexpr const char16_t* kSetup = u"Setup";

// Copies `text` into a string field, cut to 255 units plus the terminator.
template <std::size_t N>
void CopyField(VlChar16 (&field)[N], std::u16string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  text.copy(field, n);
  field[n] = 0;
}

// The view points into the field, so it must not outlive it or be kept across a change to it.
template <std::size_t N>
std::u16string_view FieldText(const VlChar16 (&field)[N]) {
  return std::u16string_view(field, win::StrLenW(field, N));
}

template <std::size_t N>
void ReadField(const std::u16string& ini, const char16_t* key, const char16_t* def, VlChar16 (&field)[N]) {
  win::GetPrivateProfileStringW(kSetup, key, def, field, N, ini.c_str());
}

std::u16string ReadValue(const std::u16string& ini, const char16_t* key, win::DWORD size) {
  std::u16string buffer(size, u'\0');
  const win::DWORD n = win::GetPrivateProfileStringW(kSetup, key, u"", buffer.data(), size, ini.c_str());
  // The call returns the number of units copied, so this drops the unused rest of the buffer.
  buffer.resize(n);
  return buffer;
}

// Integer keys are read as text into 32 units first.
std::int32_t ReadInt(const std::u16string& ini, const char16_t* key, bool allowHex, const char16_t* def = u"") {
  char16_t text[32] = {};
  win::GetPrivateProfileStringW(kSetup, key, def, text, 32, ini.c_str());
  // Starts at zero so that the result is defined even when the conversion stores nothing.
  int value = 0;
  // With `allowHex`, a value such as 0x1F is read as 31.
  win::StrToIntExW(text, allowHex ? win::STIF_SUPPORT_HEX : win::STIF_DEFAULT, &value);
  return value;
}

// The programmer's view of an exception that reached the plug-in boundary.
void ReportToStandardError(std::exception_ptr error) {
  try {
    // Rethrowing is the way to get back to the exception's type and text from an exception_ptr.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", typeid(e).name(), e.what());
  } catch (...) {
    std::fprintf(stderr, "unknown exception at the plug-in boundary\n");
  }
}

// A function-local static is built on first use, so a handler can be set before other globals of
// this program are ready.
HostMessageHandler& MessageHandler() {
  static HostMessageHandler handler;
  return handler;
}

HostExceptionReporter& ExceptionReporter() {
  static HostExceptionReporter reporter = ReportToStandardError;
  return reporter;
}

LoadReport& LastReport() {
  static LoadReport report;
  return report;
}

// Runs inside the handlers of noexcept functions such as SendCommand, where an escaping exception
// would end the process.
void Report(std::exception_ptr error) noexcept {
  try {
    // An empty reporter turns reporting off.
    if (ExceptionReporter()) ExceptionReporter()(error);
  } catch (...) {
    // A reporter that fails itself has nothing left to tell.
  }
}

}  // namespace

// ---- Descriptors -------------------------------------------------------------

void ReadAppSetup(std::u16string_view folder, AppSetupInfo& info) {
  const std::u16string base(folder);
  const std::u16string appIni = base + u"/AppSetup.ini";
  const std::u16string subIni = base + u"/SubAppSetup.ini";

  // Every field starts empty or zero; bytes behind a terminator mean nothing,
  // so zeroing the whole record only makes it reproducible.
  info = AppSetupInfo{};

  ReadField(appIni, u"Name", u"", info.Name);
  // Name serves as the default here, so it has to be read before DisplayName.
  ReadField(appIni, u"DisplayName", info.Name, info.DisplayName);
  info.AppID = ReadInt(appIni, u"AppID", true);

  VlChar16 value[256];
  ReadField(appIni, u"BarIcon", u"", value);
  CopyField(info.BarIcon, base + u"/" + std::u16string(FieldText(value)));

  ReadField(appIni, u"AppIcon", u"", value);
  // Tested on the raw value, because the joined path below contains the folder even when the key
  // is empty.
  info.HasAppIcon = value[0] != 0 ? 1 : 0;
  CopyField(info.AppIcon, base + std::u16string(FieldText(value)));

  info.GroupID = ReadInt(appIni, u"GroupID", true);
  info.SubGroupID = ReadInt(appIni, u"SubGroupID", true);
  info.Order = ReadInt(appIni, u"Order", true);
  info.BarItem = ReadInt(appIni, u"BarItem", false);
  info.StartType = ReadInt(appIni, u"StartType", false);
  info.IsMatrix = ReadInt(appIni, u"IsMatrix", false, u"0");
  info.IsHideInAppStatus = ReadInt(appIni, u"IsHideInAppStatus", false, u"0");

  CopyField(info.Folder, folder);
  ReadField(appIni, u"Version", u"", info.Version);
  info.Appendable = ReadInt(appIni, u"Appendable", false, u"0");

  ReadField(subIni, u"SubTitle", u"", info.SubTitle);

  info.NextReplace = ReadInt(appIni, u"NextReplace", false, u"0");
  ReadField(appIni, u"FileExt", u"", info.FileExt);
  // Extensions compare in ASCII upper case; other letters stay as written.
  for (VlChar16& c : info.FileExt) c = win::AsciiToUpper(c);
}

std::u16string ReadProgramSetup(std::u16string_view programFolder, const char16_t* key) {
  // No separator is added, so `programFolder` must end with one.
  return ReadValue(std::u16string(programFolder) + u"AppSetup.ini", key, 260);
}

std::u16string ReadProgramSetup(const char16_t* key) { return ReadProgramSetup(gs::ProgramFolder(), key); }

// Accepts hexadecimal just as ReadAppSetup does for AppID, so that LoadApp can compare the two
// numbers.
std::int32_t ReadProgramAppID(std::u16string_view programFolder) {
  const std::string narrow = win::ToUtf8(ReadProgramSetup(programFolder, u"AppID"));
  int value = 0;
  win::StrToIntExA(narrow.c_str(), win::STIF_SUPPORT_HEX, &value);
  return value;
}

std::int32_t ReadProgramAppID() { return ReadProgramAppID(gs::ProgramFolder()); }

// ---- Binding and exchanges -------------------------------------------------

std::int32_t SendCommand(AppData& app, std::uint32_t code, void* param) noexcept {
  // An unbound plug-in and one that threw both answer 0; the caller cannot tell them from a
  // plug-in that returned 0.
  if (!app.Command) return 0;
  // Declared outside the try block so that it is still in place while the handler reports.
  CrashScope scope("command", code);
  try {
    return app.Command(code, param);
  } catch (...) {
    Report(std::current_exception());
    return 0;
  }
}

void RelayIdle(AppData& app) noexcept {
  // BindPlugin leaves this null; RunStartExchange gives the plug-in the chance to fill it.
  if (!app.IdleProc) return;
  CrashScope scope("idle procedure", 0);
  try {
    app.IdleProc(0);
  } catch (...) {
    Report(std::current_exception());
  }
}

void RelayMessage(AppData& app, VlMsg* msg, std::uint8_t* handled) noexcept {
  // Both levels are tested: the plug-in is given the address of the Hook pointer, and a plug-in
  // without a hook leaves the record's Code null.
  if (!app.Hook || !app.Hook->Code) return;
  CrashScope scope("message hook", msg ? msg->message : 0);
  try {
    app.Hook->Code(app.Hook->Data, msg, handled);
  } catch (...) {
    Report(std::current_exception());
  }
}

// Checks and loads the library, then sends the opening commands in a fixed order, with the replies
// landing in `record`. The record is not touched until the checks have passed, so a failure leaves
// it as it was. `why` may be null and is written only on failure.
bool BindPlugin(AppRecord& record, std::u16string_view dllPath, std::string* why) {
  AppData& app = record.data;
  const std::u16string path(dllPath);
  const std::u16string folder = gs::FolderOf(path);
  auto fail = [why](std::string cause) {
    if (why) *why = std::move(cause);
    return false;
  };

  // The file alone tells the commonest mistakes (missing, a folder, another
  // architecture) more plainly than the loader does.
  if (std::string problem = PluginFileProblem(win::ToUtf8(path)); !problem.empty()) return fail(problem);
  win::HMODULE module = win::LoadLibraryW(path.c_str());
  if (!module) {
    // Read at once, since a later loader call may replace the text; it is null when no error is
    // pending.
    const char* error = dlerror();
    return fail(std::string("the loader refused it: ") + (error ? error : "unknown error"));
  }
  const auto command = reinterpret_cast<AppCommandProc>(win::GetProcAddress(module, "Command"));
  if (!command) {
    // Not a plug-in: nothing was sent, so nothing can refer to it.
    std::string cause = MissingCommandCause(module);
    // Unloaded only after the cause has been worked out from the module.
    win::FreeLibrary(module);
    return fail(cause);
  }
  // A plug-in built for a newer SDK may call what this panel lacks.
  const app::PluginVersionCheck version = app::CheckPluginVersion(module);
  if (!version.accepted) {
    win::FreeLibrary(module);
    return fail(version.reason);
  }
  app.Module = module;
  app.Command = command;
  NoteCrashPlugin(win::ToUtf8(path).c_str(), module);

  app.Windows = nullptr;
  app.InitReply = 0;
  SendCommand(app, APCMD_INIT_WORD, &app.InitReply);

  app.LayoutMode = 0;
  // The plug-in receives the address of the whole AppData and may keep it, as the system monitor
  // does to read Info later. Info is set only after this command.
  SendCommand(app, APCMD_GET_LAYOUT, &app);

  app.Info = &record.info;
  ReadAppSetup(folder, record.info);

  // The size is in bytes and the vector holds 32-bit words. It must not be resized afterwards, or
  // BlockA would point at freed memory.
  record.blockA.assign(APP_BLOCK_A_SIZE / sizeof(std::uint32_t), 0);
  app.BlockA = record.blockA.data();
  SendCommand(app, APCMD_INIT_BLOCK_A, &app.BlockA);

  // The plug-in answers its entry count into the header; the host then
  // provides that many entries and asks again.
  record.items = AppItemList{0, nullptr};
  app.Items = &record.items;
  SendCommand(app, APCMD_INIT_LIST, &app.Items);
  if (record.items.Count != 0) {
    // The count comes from the plug-in, so it is checked before anything is allocated. Too large a
    // count is treated as an empty list, and the second request is not sent.
    if (record.items.Count > kMaxAppListEntries) {
      record.items.Count = 0;
    } else {
      // A count of 3 gives three zeroed entries, which the repeated command lets the plug-in fill.
      record.entries.assign(record.items.Count, AppListItem{});
      record.items.Items = record.entries.data();
      SendCommand(app, APCMD_INIT_LIST, &app.Items);
    }
  }

  record.blockB.assign(APP_BLOCK_B_SIZE / sizeof(std::uint32_t), 0);
  app.BlockB = record.blockB.data();
  SendCommand(app, APCMD_INIT_BLOCK_B, &app.BlockB);

  // Hook points at an empty record, which RelayMessage takes as no hook until the start exchange.
  record.hook = MessageHook{nullptr, nullptr};
  app.Hook = &record.hook;
  app.IdleProc = nullptr;
  return true;
}

void LoadApp(AppMap& apps, std::u16string_view programFolder) {
  const std::u16string name = ReadProgramSetup(programFolder, u"Name");
  const std::u16string mainDll = ReadProgramSetup(programFolder, u"MainDll");
  // With the folder "/opt/panel/", the name "clock" and the library "clock.so" this gives
  // "/opt/panel/clock/clock.so".
  const std::u16string dllPath = std::u16string(programFolder) + name + u"/" + mainDll;

  LoadReport& report = LastReport();
  // Reset first, so the report describes only the latest load.
  report = LoadReport{};
  report.programFolder = std::u16string(programFolder);
  report.problems = CheckDescriptors(programFolder);

  auto record = std::make_unique<AppRecord>();
  std::string why;
  if (BindPlugin(*record, dllPath, &why)) {
    const std::int32_t id = record->info.AppID;
    const std::int32_t programId = ReadProgramAppID(programFolder);
    // Zero is what a missing AppID reads as, so two missing numbers must not count as a match.
    report.shown = id == programId && id != 0;
    // Moving the unique_ptr leaves the AppRecord where it is, so the pointers inside its AppData
    // stay valid.
    apps.emplace(id, std::move(record));
  } else {
    report.problems.push_back(Problem{Problem::Severity::Error, win::ToUtf8(dllPath), why});
  }
  for (const Problem& p : report.problems) std::fprintf(stderr, "vorlane: %s\n", FormatProblem(p).c_str());
  // Covers a plug-in that was bound but whose AppID does not match the program's, when no other
  // problem explains it.
  if (!report.shown && report.problems.empty())
    std::fprintf(stderr, "vorlane: %s: error: the application is not shown\n", win::ToUtf8(dllPath).c_str());
  std::fflush(stderr);
}

const LoadReport& LastLoadReport() { return LastReport(); }

std::string LoadFailureLine() {
  const LoadReport& report = LastReport();
  if (report.shown) return {};
  const Problem* main = MainProblem(report.problems);
  if (!main) return "The application did not load.";
  // Files are named from the program folder: the line has little room.
  std::string line = "Not loaded: " + main->file + ": " + main->cause;
  const std::string folder = win::ToUtf8(report.programFolder);
  // An empty folder would be found at position 0 forever, hence the guard. With the folder
  // "/opt/panel/", "/opt/panel/clock/clock.so" shrinks to "clock/clock.so".
  for (std::size_t at; !folder.empty() && (at = line.find(folder)) != std::string::npos;) line.erase(at, folder.size());
  return line;
}

void LoadApp(AppMap& apps) { LoadApp(apps, gs::ProgramFolder()); }

void RunStartExchange(AppData& app, void* application, std::uint32_t panelWindow) {
  SendCommand(app, APCMD_GET_IDLE_PROC, &app.IdleProc);
  SendCommand(app, APCMD_GET_MESSAGE_HOOK, &app.Hook);

  // Lives only until this function returns, so the plug-in has to copy what it needs during the
  // command.
  auto registration = std::make_unique<HostRegistration>();
  registration->Application = application;
  registration->Panel = panelWindow;
  registration->Callback = &HostCallback;
  registration->Windows = nullptr;
  SendCommand(app, APCMD_REGISTER_HOST, registration.get());

  // The window list remains the plug-in's own storage; only its address is taken. It stays null
  // when the plug-in supplied none, and Started is set either way.
  app.Windows = registration->Windows;
  app.Started = 1;
}

void SendStop(AppData& app, std::uint32_t currentId) {
  // The request is on the stack and valid only during the command.
  StopRequest request{currentId, {0, 0}};
  SendCommand(app, APCMD_STOP, &request);
}

// ---- The host callback -----------------------------------------------------

extern "C" std::int32_t HostCallback(std::uint32_t code, void* data) {
  CrashScope scope("plug-in message", code);
  try {
    if (MessageHandler()) MessageHandler()(code, data);
  } catch (...) {
    Report(std::current_exception());
  }
  // The answer is 1 whether the handler ran, threw or was never set; results travel back through
  // `data`.
  return 1;
}

// An empty handler makes HostCallback ignore the plug-in's messages.
void SetHostMessageHandler(HostMessageHandler handler) { MessageHandler() = std::move(handler); }

void SetHostExceptionReporter(HostExceptionReporter reporter) { ExceptionReporter() = std::move(reporter); }
