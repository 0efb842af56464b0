#pragma once
// An X server of the caller's own: Xvfb on a display it picks itself
// (-displayfd), so that the end-to-end tests and the X11 benchmarks need no
// display of the machine's and never collide with each other.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

// Waits for a child up to `timeoutMs`; its exit status (-1 when killed by a
// signal or not a child), or nullopt while it still runs.
inline std::optional<int> WaitChild(pid_t pid, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Asks a child to end, and kills it when it does not within three seconds.
inline void StopChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!WaitChild(pid, 3000)) {
    kill(pid, SIGKILL);
    WaitChild(pid, 3000);
  }
}

struct XvfbOptions {
  int width = 1920;
  int height = 1080;
  std::vector<std::string> extraArgs;  // e.g. "-fbdir", a folder
  int startTimeoutMs = 15000;
};

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer() { Stop(); }
  XvfbServer(XvfbServer&& other) noexcept : m_pid(other.m_pid), m_display(std::move(other.m_display)) {
    other.m_pid = -1;
  }
  XvfbServer& operator=(XvfbServer&& other) noexcept {
    if (this != &other) {
      Stop();
      m_pid = other.m_pid;
      m_display = std::move(other.m_display);
      other.m_pid = -1;
    }
    return *this;
  }

  // Starts the server and waits until it accepts connections: the display
  // name (":N"), or "" when Xvfb is missing or does not come up in time.
  std::string Start(const XvfbOptions& options = {}) {
    Stop();
    int fds[2];
    if (pipe(fds) != 0) return "";
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp"};
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      m_pid = -1;
      close(fds[0]);
      return "";
    }
    std::string number = ReadDisplayNumber(fds[0], options.startTimeoutMs);
    close(fds[0]);
    if (number.empty()) {
      Stop();
      return "";
    }
    m_display = ":" + number;
    return m_display;
  }

  void Stop() {
    StopChild(m_pid);
    m_pid = -1;
    m_display.clear();
  }

  const std::string& display() const { return m_display; }

 private:
  // The server writes its display number and a newline once it accepts
  // connections; "" when it closes the pipe or the deadline passes first.
  static std::string ReadDisplayNumber(int fd, int timeoutMs) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline && text.find('\n') == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[32];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, std::size_t(n));
    }
    std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end);
  }

  pid_t m_pid = -1;
  std::string m_display;
};

}  // namespace testsupport
