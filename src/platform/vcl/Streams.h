#pragma once
// Byte streams: the abstract TStream, files (TFileStream) and memory
// (TMemoryStream). Positions and sizes are 64-bit.
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// Open modes: one access mode combined with one sharing mode, or fmCreate.
// Sharing modes are accepted and have no effect (Linux locks are advisory).
enum : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  std::string ClassName() const override { return "TStream"; }
  // Reads or writes at most `count` bytes; returns how many moved.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Returns the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size) = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
  // Exactly `count` bytes or EReadError / EWriteError.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Copies `count` bytes from the source's position (0: the whole source from
  // its start); returns the bytes copied.
  std::int64_t CopyFrom(TStream* source, std::int64_t count);
};

// A stream on an open file descriptor, which it does not own.
class THandleStream : public TStream {
 public:
  explicit THandleStream(int fd) : m_fd(fd) {}
  std::string ClassName() const override { return "THandleStream"; }
  int Handle() const { return m_fd; }
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

 protected:
  int m_fd;
};

// A file opened by path (UTF-16, converted to UTF-8). Failure to open raises
// EFOpenError "Cannot open file \"path\". <reason>"; failure to create raises
// EFCreateError "Cannot create file \"path\". <reason>". A directory is not a
// file and cannot be opened.
class TFileStream : public THandleStream {
 public:
  TFileStream(std::u16string_view path, unsigned mode);
  ~TFileStream() override;
  std::string ClassName() const override { return "TFileStream"; }
  const std::u16string& FileName() const { return m_path; }

 private:
  std::u16string m_path;
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
 public:
  std::string ClassName() const override { return "TMemoryStream"; }
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return std::int64_t(m_data.size()); }
  void SetSize(std::int64_t size) override;
  std::uint8_t* Memory() { return m_data.data(); }
  void Clear();
  // The whole file; EFOpenError when it cannot be opened.
  void LoadFromFile(std::u16string_view path);

 private:
  std::vector<std::uint8_t> m_data;
  std::int64_t m_position = 0;
};

}  // namespace vcl
