/*
 * Writes a report to standard error when a fatal signal arrives, then ends the process.
 * NoteCrashPlugin and CrashScope keep static notes of the loaded plug-in and of the call in
 * progress, and Handler reads them after a fault. InstallCrashReport has to run beforehand for a
 * report to appear. The handler prints the simple facts first and the backtrace last, so a failure
 * there loses the least.
 */
#include "app/CrashReport.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

#include "platform/base/Debug.h"
#include "vorlane/plugin.h"

namespace {

// Everything the handler reads is plain static data written on the GUI
// thread before a fault can happen.
char g_plugin[4096];
std::uintptr_t g_pluginLow = 0, g_pluginHigh = 0;
const char* volatile g_what = nullptr;
volatile std::uint32_t g_code = 0;

// ---- async-signal-safe writing ----------------------------------------------

void Put(const char* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  while (n > 0) {
    const ssize_t w = ::write(STDERR_FILENO, text, n);
    if (w <= 0) return;
    text += w;
    n -= std::size_t(w);
  }
}

// Digits are produced lowest first and copied in reverse. The do loop gives zero one digit, and
// minDigits pads: 0xF with 4 becomes 0x000F. minDigits must not exceed two per byte of the value,
// the size of the digits array.
void PutHex(std::uintptr_t value, int minDigits = 1) {
  char buffer[2 + 2 * sizeof value + 1];
  char digits[2 * sizeof value];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value || n < minDigits);
  int i = 0;
  buffer[i++] = '0';
  buffer[i++] = 'x';
  while (n) buffer[i++] = digits[--n];
  buffer[i] = 0;
  Put(buffer);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "a fatal signal";
  }
}

// The same number can mean different things for different kinds of call, so `what` is compared
// first. For other kinds, and for unknown numbers, null makes the handler print the bare number.
const char* CodeName(const char* what, std::uint32_t code) {
  if (!std::strcmp(what, "command")) {
    switch (code) {
      case APCMD_INIT_WORD: return "APCMD_INIT_WORD";
      case APCMD_GET_LAYOUT: return "APCMD_GET_LAYOUT";
      case APCMD_INIT_BLOCK_A: return "APCMD_INIT_BLOCK_A";
      case APCMD_INIT_LIST: return "APCMD_INIT_LIST";
      case APCMD_INIT_BLOCK_B: return "APCMD_INIT_BLOCK_B";
      case APCMD_GET_IDLE_PROC: return "APCMD_GET_IDLE_PROC";
      case APCMD_GET_MESSAGE_HOOK: return "APCMD_GET_MESSAGE_HOOK";
      case APCMD_REGISTER_HOST: return "APCMD_REGISTER_HOST";
      case APCMD_STOP: return "APCMD_STOP";
      case APCMD_MINIMIZED: return "APCMD_MINIMIZED";
      case APCMD_RESTORED: return "APCMD_RESTORED";
      default: return nullptr;
    }
  }
  if (!std::strcmp(what, "plug-in message")) {
    switch (code) {
      case APMSG_STATUS: return "APMSG_STATUS";
      case APMSG_MASK_ON: return "APMSG_MASK_ON";
      case APMSG_MASK_OFF: return "APMSG_MASK_OFF";
      case APMSG_GET_PANEL_SIZE: return "APMSG_GET_PANEL_SIZE";
      case APMSG_GET_BACKGROUND: return "APMSG_GET_BACKGROUND";
      default: return nullptr;
    }
  }
  return nullptr;
}

const char* WindowMessageName(std::uint32_t message) {
  switch (message) {
    case 0x0001: return "WM_CREATE";
    case 0x0002: return "WM_DESTROY";
    case 0x0005: return "WM_SIZE";
    case 0x000F: return "WM_PAINT";
    case 0x0010: return "WM_CLOSE";
    case 0x0014: return "WM_ERASEBKGND";
    case 0x0100: return "WM_KEYDOWN";
    case 0x0102: return "WM_CHAR";
    case 0x0111: return "WM_COMMAND";
    case 0x0113: return "WM_TIMER";
    case 0x0200: return "WM_MOUSEMOVE";
    case 0x0201: return "WM_LBUTTONDOWN";
    case 0x0202: return "WM_LBUTTONUP";
    default: return nullptr;
  }
}

// Gives the address of the instruction that was running, not the memory address it touched, which
// Handler prints from si_addr. 0 means unknown.
std::uintptr_t FaultAddress(void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
  if (!uc) return 0;
#if defined(__x86_64__)
  return std::uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return std::uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return std::uintptr_t(uc->uc_mcontext.pc);
#else
  return 0;
#endif
}

bool InPlugin(std::uintptr_t address) { return address >= g_pluginLow && address < g_pluginHigh; }

void Handler(int sig, siginfo_t* info, void* context) {
  Put("\nvorlane: fatal signal ");
  Put(SignalName(sig));
  // SIGABRT comes from a call, not from a memory access, so si_addr holds no fault address then.
  if (sig != SIGABRT && info) {
    Put(" at address ");
    PutHex(std::uintptr_t(info->si_addr));
  }
  Put("\n");
  if (g_plugin[0]) {
    Put("vorlane: plug-in: ");
    Put(g_plugin);
    Put("\n");
  } else {
    Put("vorlane: no plug-in was loaded\n");
  }
  const std::uintptr_t pc = FaultAddress(context);
  void* frames[64];
  const int count = backtrace(frames, 64);
  bool pluginOnStack = false;
  // A fault in a library that the plug-in called has its program counter elsewhere, but the
  // plug-in's return addresses can still be among the frames.
  for (int i = 0; i < count; ++i) pluginOnStack |= InPlugin(std::uintptr_t(frames[i]));
  if (g_plugin[0]) {
    if (pc && InPlugin(pc))
      Put("vorlane: the fault is in the plug-in's code\n");
    else if (pluginOnStack)
      Put("vorlane: the plug-in's code is on the stack\n");
    else
      Put("vorlane: the fault is outside the plug-in's code\n");
  }
  if (const char* what = g_what) {
    Put("vorlane: while the plug-in handled ");
    Put(what);
    Put(" ");
    PutHex(g_code);
    if (const char* name = CodeName(what, g_code)) {
      Put(" (");
      Put(name);
      Put(")");
    }
    Put("\n");
  }
  const win::WindowCallNote call = win::CurrentWindowCall();
  if (call.active) {
    Put("vorlane: in the window procedure for message ");
    PutHex(call.message, 4);
    if (const char* name = WindowMessageName(call.message)) {
      Put(" (");
      Put(name);
      Put(")");
    }
    Put(" to window ");
    PutHex(call.window);
    Put("\n");
  }
  Put("vorlane: backtrace:\n");
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  Put("vorlane: ended by the crash report\n");
  // _exit skips exit handlers and static destructors, which could fault again or hang in the
  // damaged process.
  _exit(kCrashExitCode);
}

// The end of the highest loaded segment of the object that starts at `base`.
struct RangeSearch {
  std::uintptr_t base = 0;
  std::uintptr_t high = 0;
};

int FindRange(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<RangeSearch*>(data);
  // The load address identifies the object, and a nonzero result stops dl_iterate_phdr there.
  // Segments ending at base + 0x2000 and base + 0x5000 give a high end of base + 0x5000.
  if (info->dlpi_addr != search->base) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const std::uintptr_t end = info->dlpi_addr + ph.p_vaddr + ph.p_memsz;
    if (end > search->high) search->high = end;
  }
  return search->high ? 1 : 0;
}

}  // namespace

void InstallCrashReport() {
  // The handler needs a stack of its own because a stack overflow leaves no room on the normal
  // one. sigaltstack sets it for the calling thread alone.
  static char stack[1 << 16];
  stack_t alt{};
  alt.ss_sp = stack;
  alt.ss_size = sizeof stack;
  sigaltstack(&alt, nullptr);
  // The first backtrace loads the unwinder; it must not happen in the handler.
  void* warm[2];
  backtrace(warm, 2);
  struct sigaction action {};
  action.sa_sigaction = Handler;
  // SA_RESETHAND restores the default action on entry, so a second signal of the same kind inside
  // the handler ends the process instead of starting the report again.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &action, nullptr);
}

void NoteCrashPlugin(const char* path, void* module) {
  // The old range and name are cleared first, so an early return leaves nothing from an earlier
  // plug-in. If the range cannot be found the name stays and the range is 0 to 0, which matches no
  // address.
  g_pluginLow = g_pluginHigh = 0;
  g_plugin[0] = 0;
  if (!path || !module) return;
  std::strncpy(g_plugin, path, sizeof g_plugin - 1);
  g_plugin[sizeof g_plugin - 1] = 0;
  link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return;
  RangeSearch search;
  search.base = map->l_addr;
  dl_iterate_phdr(FindRange, &search);
  if (search.high) {
    g_pluginLow = map->l_addr;
    g_pluginHigh = search.high;
  }
}

// The previous note is kept in the members and put back by the destructor, so scopes must end in
// reverse order of creation. For the outermost scope, writing the code before the text means that
// a fault between the two finds no text and prints no half-set note.
CrashScope::CrashScope(const char* what, std::uint32_t code) noexcept : m_what(g_what), m_code(g_code) {
  g_code = code;
  g_what = what;
}

CrashScope::~CrashScope() {
  g_what = m_what;
  g_code = m_code;
}
