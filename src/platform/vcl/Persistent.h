#pragma once
// Objects that copy into one another. Assign(source) asks the source to copy
// itself into this object (source->AssignTo(this)); a class that knows how to
// take values from another overrides Assign, a class that knows how to give
// them overrides AssignTo. When neither does, EConvertError reports
// "Cannot assign a <source class> to a <destination class>".
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Object.h"

namespace vcl {

class TPersistent : public TObject {
 public:
  std::string ClassName() const override { return "TPersistent"; }
  virtual void Assign(TPersistent* source);

 protected:
  virtual void AssignTo(TPersistent* dest);
  // Throws the EConvertError for copying `source` into this object.
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

}  // namespace vcl
