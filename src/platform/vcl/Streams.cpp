/*
 * Moves bytes between callers, file descriptors and memory. Read and Write may move fewer bytes
 * than asked and report how many; ReadBuffer and WriteBuffer turn a shortfall into an exception,
 * and CopyFrom is built on those two. File streams loop over the system calls, memory streams copy
 * to and from a vector that grows on writing.
 */
#include "platform/vcl/Streams.h"

#include "platform/base/Strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

// ---- TStream ---------------------------------------------------------------------

std::int64_t TStream::Size() {
  // The size is found by seeking to the end and back, so a stream that uses this version must be
  // seekable.
  std::int64_t position = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
  if (count == 0) {
    source->SetPosition(0);
    count = source->Size();
  }
  // The buffer holds at most 65536 bytes. Copying 200000 bytes takes three full rounds and a last
  // one of 3392.
  std::vector<std::uint8_t> chunk(std::size_t(std::min<std::int64_t>(count, 1 << 16)));
  std::int64_t left = count;
  while (left > 0) {
    std::int64_t n = std::min<std::int64_t>(left, std::int64_t(chunk.size()));
    // A source that ends early raises EReadError here, after the earlier chunks have already been
    // written.
    source->ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

// ---- THandleStream ---------------------------------------------------------------

std::int64_t THandleStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = ::read(m_fd, out + done, std::size_t(count - done));
    // A signal interrupted the call before it moved anything, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    // End of file and a real error both end the loop; the caller sees just a short count.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t THandleStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = ::write(m_fd, in + done, std::size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t result = ::lseek(m_fd, off_t(offset), whence);
  return result < 0 ? -1 : std::int64_t(result);
}

void THandleStream::SetSize(std::int64_t size) {
  if (::ftruncate(m_fd, off_t(size)) != 0)
    throw EStreamError(std::string("Stream size error. ") + std::strerror(errno));
  // ftruncate leaves the file offset alone, so after shrinking the position is pulled back to the
  // new end.
  if (Position() > size) SetPosition(size);
}

// ---- TFileStream -----------------------------------------------------------------

namespace {

int OpenFile(const std::string& path, unsigned mode) {
  if ((mode & fmCreate) == fmCreate) return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // The low two bits hold the access mode and the sharing bits lie above them: fmOpenRead |
  // fmShareDenyWrite is 0x20, which masks to 0 and opens read-only.
  int access = (mode & 3) == fmOpenWrite ? O_WRONLY : (mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  int fd = ::open(path.c_str(), access | O_CLOEXEC);
  if (fd < 0) return fd;
  struct stat st;
  // Opening a directory read-only succeeds on Linux, so it has to be turned down here.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    // Set after close, which may change errno; the constructor builds its message from it.
    errno = EISDIR;
    return -1;
  }
  return fd;
}

}  // namespace

TFileStream::TFileStream(std::u16string_view path, unsigned mode) : THandleStream(-1), m_path(path) {
  std::string narrow = win::ToUtf8(path);
  m_fd = OpenFile(narrow, mode);
  if (m_fd < 0) {
    std::string reason = std::strerror(errno);
    if ((mode & fmCreate) == fmCreate) throw EFCreateError("Cannot create file \"" + narrow + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + narrow + "\". " + reason);
  }
}

TFileStream::~TFileStream() {
  if (m_fd >= 0) ::close(m_fd);
}

// ---- TMemoryStream ---------------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  // A position past the end makes the difference negative, which clamps to 0. With 10 bytes,
  // position 8 and count 5, two bytes are read.
  std::int64_t n = std::clamp<std::int64_t>(Size() - m_position, 0, std::max<std::int64_t>(count, 0));
  if (n > 0) std::memcpy(buffer, m_data.data() + m_position, std::size_t(n));
  m_position += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // Writing past the end fills the gap with zeros: 4 bytes, position 6 and count 2 give 8 bytes,
  // of which the fifth and sixth are 0.
  if (m_position + count > Size()) m_data.resize(std::size_t(m_position + count));
  std::memcpy(m_data.data() + m_position, buffer, std::size_t(count));
  m_position += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? m_position : Size();
  // Positions before the start become 0; positions past the end are kept, and the data grows on
  // the next write.
  m_position = std::max<std::int64_t>(base + offset, 0);
  return m_position;
}

void TMemoryStream::SetSize(std::int64_t size) {
  m_data.resize(std::size_t(std::max<std::int64_t>(size, 0)));
  m_position = std::min(m_position, Size());
}

void TMemoryStream::Clear() {
  m_data.clear();
  m_position = 0;
}

void TMemoryStream::LoadFromFile(std::u16string_view path) {
  // Opened before Clear, so a file that cannot be opened leaves the present contents untouched.
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  Clear();
  CopyFrom(&file, 0);
  m_position = 0;
}

}  // namespace vcl
