#pragma once
// The exceptions of the component framework. Every one derives from Exception,
// which carries the message the application object shows.
#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
  virtual std::string ClassName() const { return "Exception"; }
};

// An object cannot be copied into an object of another class.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "EConvertError"; }
};

// A graphic operation used wrongly (a scan line outside the bitmap).
class EInvalidGraphicOperation : public Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "EInvalidGraphicOperation"; }
};

// The platform could not provide an object (a bitmap too large to allocate).
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "EOutOfResources"; }
};

// Streams: reading or writing failed, or a file could not be opened or created.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "EStreamError"; }
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  std::string ClassName() const override { return "EReadError"; }
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  std::string ClassName() const override { return "EWriteError"; }
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  std::string ClassName() const override { return "EFOpenError"; }
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  std::string ClassName() const override { return "EFCreateError"; }
};

}  // namespace vcl
