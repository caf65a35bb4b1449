// StringImpl: the caller's 8-bit string behind the `IString` face, for the
// base-URL output of one parse call.
//
// It wraps the string (not owned) for the call and is never released
// through `Release`: it lives on the stack of the parse operation.
// Thread-safety: none.
#pragma once

#include <string>

#include "parsers/ParserContract.h"

namespace Toveld {

class StringImpl final : public InterfaceImpl<IString> {
 public:
  explicit StringImpl(std::string& value) : value_(value) {}
  ~StringImpl() override = default;

  // A null text empties the string.
  void Assign(const char* text) override { value_.assign(text ? text : ""); }
  const char* GetValue() override { return value_.c_str(); }

 private:
  std::string& value_;
};

}  // namespace Toveld
