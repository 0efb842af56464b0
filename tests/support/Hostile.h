#pragma once
// Test helpers for hostile files: a FIFO that a reader must not wait on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace hostile {

// Runs `read` on a thread; true when it came back within `limit`. When it did
// not, the FIFO at `fifo` is opened for writing and closed, so that a reader
// blocked on it ends and the test can report the failure instead of hanging.
inline bool ReturnsWithoutAWriter(const std::function<void()>& read, const std::string& fifo,
                                  std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto done = std::async(std::launch::async, read);
  if (done.wait_for(limit) == std::future_status::ready) {
    done.get();
    return true;
  }
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  done.wait();
  return false;
}

}  // namespace hostile
