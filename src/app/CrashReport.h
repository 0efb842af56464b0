#pragma once
// The report a fatal signal leaves behind.
//
// Plug-in code runs inside the panel's process. When it (or anything else)
// dies of SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT, the handler writes to
// standard error which plug-in file was loaded, what the panel was asking of
// it (a command, a relay, a window message, a plug-in message being served),
// whether the faulting address lies in the plug-in, and a symbolised
// backtrace; then the process ends with kCrashExitCode. Everything the handler
// does is async-signal-safe except the symbol lookup of the backtrace, which
// runs last.
#include <cstdint>

// The exit status of a process that the crash report ended.
inline constexpr int kCrashExitCode = 70;

// Installs the handlers (on an alternate stack, so a stack overflow is
// reported too). Programs call it once at start; tests in a child process.
void InstallCrashReport();

// The plug-in file the report names, and the address range it occupies
// (found from the library handle; null forgets the plug-in).
void NoteCrashPlugin(const char* path, void* module);

// What the panel is doing with the plug-in while a scope lives: `what` is a
// static text ("command", "idle procedure", "message hook", "plug-in
// message"), `code` its number. Scopes nest; the innermost is reported.
class CrashScope {
 public:
  CrashScope(const char* what, std::uint32_t code) noexcept;
  ~CrashScope();
  CrashScope(const CrashScope&) = delete;
  CrashScope& operator=(const CrashScope&) = delete;

 private:
  const char* m_what;
  std::uint32_t m_code;
};
