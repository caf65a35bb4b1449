// ParseOutputs: the caller's outputs of an HTML parse (index and follow
// flags, base URL, links) as an IDocumentParser's arguments, for one parse
// call.
//
// Flags the caller does not pass are replaced by flags of its own (so a
// parser may always write them); a base URL or link list the caller does
// not pass stays null (the parser does not collect it). Thread-safety:
// none; it lives on the stack of one parse operation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "parsers/ParserContract.h"
#include "parsers/StringArrayImpl.h"
#include "parsers/StringImpl.h"

namespace Toveld {

class ParseOutputs {
 public:
  ParseOutputs(bool* index, bool* follow, std::string* baseUrl, std::vector<std::string>* links)
      : index_(index ? index : &ownIndex_), follow_(follow ? follow : &ownFollow_) {
    if (baseUrl) baseUrl_.emplace(*baseUrl);
    if (links) links_.emplace(*links);
  }
  ParseOutputs(const ParseOutputs&) = delete;
  ParseOutputs& operator=(const ParseOutputs&) = delete;

  bool* index() const { return index_; }
  bool* follow() const { return follow_; }
  IString* baseUrl() { return baseUrl_ ? &*baseUrl_ : nullptr; }
  IStringArray* links() { return links_ ? &*links_ : nullptr; }

 private:
  bool ownIndex_ = true;
  bool ownFollow_ = true;
  bool* index_;
  bool* follow_;
  std::optional<StringImpl> baseUrl_;
  std::optional<StringArrayImpl> links_;
};

}  // namespace Toveld
