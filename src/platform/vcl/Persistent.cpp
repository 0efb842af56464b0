/*
 * Copies objects by double dispatch: Assign hands the work to the source's AssignTo, whose default
 * turns back and raises the destination's error.
 */
#include "platform/vcl/Persistent.h"

namespace vcl {

void TPersistent::Assign(TPersistent* source) {
  if (!source) AssignError(nullptr);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  std::string from = source ? source->ClassName() : "nil";
  throw EConvertError("Cannot assign a " + from + " to a " + ClassName());
}

}  // namespace vcl
