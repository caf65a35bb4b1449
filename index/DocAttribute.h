// DocAttribute: one attribute value of a document as the stored-data readers
// hand it back with results: the attribute's name, its value as text and its
// value type.
//
// A record belongs to one result at a time (plain count); the results keep
// counted references to it. The value is always text: for type
// kAttributeInteger a base-10 number, for kAttributeTime a base-10 count of
// seconds since 1970-01-01 00:00 UTC.
#pragma once

#include <cstdint>
#include <utility>

#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

struct DocAttribute : Referable<int> {
  DocAttribute(WString name, WString value, int32_t type)
      : name(std::move(name)), value(std::move(value)), type(type) {}

  WString GetName() const { return name; }
  WString GetValue() const { return value; }

  WString name;
  WString value;
  // kAttributeString, kAttributeInteger or kAttributeTime.
  int32_t type;
};

}  // namespace Toveld
