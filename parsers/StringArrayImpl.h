// StringArrayImpl: the caller's list of 8-bit strings behind the
// `IStringArray` face, for the links output of one parse call.
//
// It wraps the list (not owned) for the call and is never released through
// `Release`: it lives on the stack of the parse operation.
// Thread-safety: none.
#pragma once

#include <string>
#include <vector>

#include "parsers/ParserContract.h"

namespace Toveld {

class StringArrayImpl final : public InterfaceImpl<IStringArray> {
 public:
  explicit StringArrayImpl(std::vector<std::string>& values) : values_(values) {}
  ~StringArrayImpl() override = default;

  // A null text appends an empty string.
  void Add(const char* text) override { values_.emplace_back(text ? text : ""); }
  // An index outside the list gives an empty text.
  const char* GetAt(int index) override {
    return index >= 0 && static_cast<size_t>(index) < values_.size() ? values_[index].c_str() : "";
  }
  int GetCount() override { return static_cast<int>(values_.size()); }

 private:
  std::vector<std::string>& values_;
};

}  // namespace Toveld
