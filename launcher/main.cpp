// Lunvex, the elevated launcher: starts the suite's server program
// "Zivar! Uzedoz.exe" from the launcher's own folder with root rights, and
// ends. It reads no command line, no environment and no file of its own,
// creates no window and always exits with code 0.
//
// Not running as root, it asks for elevation through pkexec, which re-runs the
// launcher itself as root, and waits for that run: the elevated run starts the
// server and ends at once, so neither run waits for the server.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "ServerPath.h"

extern char** environ;

namespace {

#ifdef LUNVEX_TEST_ELEVATOR_BESIDE
// Test build only (never staged or installed): the elevation command is the
// file of this name in the launcher's own folder, so that tests can put a
// stand-in there. Whoever can write that folder can replace the launcher
// itself, so this grants nothing more.
std::string Elevator(const std::string& module_path) {
  return module_path.substr(0, module_path.rfind('/') + 1) + LUNVEX_TEST_ELEVATOR_BESIDE;
}
#else
// The system's elevation command, at its fixed trusted place; never looked up
// through PATH or anything a user controls.
std::string Elevator(const std::string&) { return "/usr/bin/pkexec"; }
#endif

void Say(const char* what, const std::string& path, int error = 0) {
  if (error != 0)
    std::fprintf(stderr, "lunvex: %s %s: %s\n", what, path.c_str(), std::strerror(error));
  else
    std::fprintf(stderr, "lunvex: %s %s\n", what, path.c_str());
}

// The running program's own file, as the kernel knows it (absolute, symbolic
// links resolved), whatever argv[0] and the current directory are.
std::optional<std::string> ModulePath() {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

// Starts the file at `path` itself (no shell, no PATH search, so no character
// of the path is interpreted) with no arguments and the launcher's
// environment and current directory. The server runs in a session of its own
// with default signal handling and only standard input, output and error
// inherited, and is not waited for. Returns 0 or the error number.
int StartDetached(const std::string& path) {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  if (int e = posix_spawnattr_init(&attr); e != 0) return e;
  if (int e = posix_spawn_file_actions_init(&actions); e != 0) {
    posix_spawnattr_destroy(&attr);
    return e;
  }
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  int error = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (error == 0) error = posix_spawnattr_setsigmask(&attr, &none);
  if (error == 0) error = posix_spawnattr_setsigdefault(&attr, &all);
  if (error == 0) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (error == 0) {
    std::string arg0 = path;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid;
    error = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return error;
}

// Asks the system to run this launcher again as root and waits for that run.
// A refusal ends it: pkexec has already told the user, and nothing starts.
void RunElevated(const std::string& module_path) {
  std::string elevator = Elevator(module_path);
  std::string self = module_path;
  char* argv[] = {elevator.data(), self.data(), nullptr};
  pid_t pid;
  if (int e = posix_spawn(&pid, elevator.c_str(), nullptr, nullptr, argv, environ); e != 0) {
    Say("cannot ask for administrator rights with", elevator, e);
    return;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void Launch() {
  const std::optional<std::string> module_path = ModulePath();
  if (!module_path) {
    std::fprintf(stderr, "lunvex: cannot find the launcher's own file\n");
    return;
  }
  // Root in both the real and the effective user id: a set-user-id copy does
  // not count, so it cannot hand root to whoever runs it.
  if (getuid() != 0 || geteuid() != 0) {
    RunElevated(*module_path);
    return;
  }
  const std::optional<std::string> server = lunvex::ServerPathFor(*module_path);
  if (!server) {
    Say("nothing started: its own path or the server's is longer than 259 characters:", *module_path);
    return;
  }
  if (int e = StartDetached(*server); e != 0) Say("cannot start", *server, e);
}

}  // namespace

int main() {
  try {
    Launch();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lunvex: %s\n", e.what());
  }
  return 0;
}
