#pragma once
// The root of the component classes.
#include <string>

namespace vcl {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
  // The class name that errors report ("Cannot assign a GsTextMargins to a TFont").
  virtual std::string ClassName() const { return "TObject"; }
};

}  // namespace vcl
