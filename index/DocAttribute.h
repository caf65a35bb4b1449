// DocAttribute: one attribute value of a document as the stored-data readers
// hand it back with results: the attribute's name, its value as text and its
// value type.
//
// A record belongs to one result at a time (plain count); the results keep
// counted references to it. The value is always text: for type
// kAttributeInteger a base-10 number, for kAttributeTime a base-10 count of
// seconds since 1970-01-01 00:00 UTC.
//
// FindDocAttribute finds a record of a result's list by name.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

struct DocAttribute : Referable<int> {
  DocAttribute(WString name, WString value, int32_t type)
      : name(std::move(name)), value(std::move(value)), type(type) {}

  WString GetName() const { return name; }
  WString GetValue() const { return value; }
  // The value read as a base-10 integer: leading blanks and a sign
  // accepted, reading stops at the first non-digit, 0 when no digit is
  // read, clamped to 32 bits.
  int32_t GetValueAsInt() const { return ParseInt32(value); }

  WString name;
  WString value;
  // kAttributeString, kAttributeInteger or kAttributeTime.
  int32_t type;
};

// The first record whose name equals the lower-cased `name` unit for unit;
// empty when none does. Stored names are compared as they are, so a record
// whose name holds a capital letter is never found.
inline Ref<DocAttribute> FindDocAttribute(const std::vector<Ref<DocAttribute>>& attributes, WStringView name) {
  const WString lowerName = ToLower(name);
  for (const Ref<DocAttribute>& attribute : attributes) {
    if (attribute && attribute->name == lowerName) return attribute;
  }
  return nullptr;
}

}  // namespace Toveld
