// ScopedVariant: a VARIANT that frees its value when it goes, so that every
// path out of a function lets go of what a call handed out.
//
// Thread-safety: none; used by one thread.
#pragma once

#include "platform/automation/Variant.h"

namespace Toveld {

class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&value_); }
  ~ScopedVariant() { VariantClear(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;

  VARIANT* get() { return &value_; }
  const VARIANT& operator*() const { return value_; }
  const VARIANT* operator->() const { return &value_; }

 private:
  VARIANT value_;
};

}  // namespace Toveld
