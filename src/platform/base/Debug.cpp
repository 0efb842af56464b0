/*
 * Sends a debug line to the installed hook or, without one, to standard error, and keeps the hook
 * and the window call note in function-local statics.
 */
#include "platform/base/Debug.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace win {

namespace {

std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}

DebugOutputHook& Hook() {
  static DebugOutputHook hook;
  return hook;
}

}  // namespace

void OutputDebugStringA(const char* text) {
  std::string_view line = text ? text : "";
  // Copied under the lock but called after its release, so a hook may itself call
  // SetDebugOutputHook without deadlocking on the mutex.
  DebugOutputHook hook;
  {
    std::lock_guard lock(HookMutex());
    hook = Hook();
  }
  if (hook) {
    hook(line);
    return;
  }
  const char* wanted = std::getenv("VORLANE_DEBUG");
  if (!wanted || !*wanted) return;
  std::fwrite(line.data(), 1, line.size(), stderr);
  if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

WindowCallNote& CurrentWindowCall() {
  static WindowCallNote note;
  return note;
}

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) {
  std::lock_guard lock(HookMutex());
  return std::exchange(Hook(), std::move(hook));
}

}  // namespace win
