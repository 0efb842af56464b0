// Test stand-in for pkexec, copied by the tests beside the test build of the
// launcher. It holds no privilege: it hands its arguments to the test's agent
// over the socket "agent.sock" in its own folder and exits with the status the
// agent answers, as pkexec exits with the status of the program it ran (126
// when authorisation is refused). The agent, running as root in the test, sees
// the caller's credentials and decides.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 127;
  self[n] = '\0';
  std::string socket_path(self, std::strrchr(self, '/') + 1);
  socket_path += "agent.sock";

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof address.sun_path) return 127;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("pkexec stand-in: connect");
    return 127;
  }
  std::string request;
  for (int i = 1; i < argc; ++i) request.append(argv[i], std::strlen(argv[i]) + 1);
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t k = write(fd, request.data() + sent, request.size() - sent);
    if (k <= 0) return 127;
    sent += static_cast<std::size_t>(k);
  }
  shutdown(fd, SHUT_WR);
  unsigned char status = 127;
  if (read(fd, &status, 1) != 1) return 127;
  close(fd);
  return status;
}
