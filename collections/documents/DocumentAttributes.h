// DocumentAttributes: the attribute list that every document keeps, and
// the content fingerprint over a document's text and attributes.
//
// The list holds (name, value) pairs in the order added; names are stored
// lower-cased, values unchanged, duplicates kept. Lookups
// compare names exactly. Pointers into it (pairs, value texts) stay valid
// until the next Add.
//
// Thread-safety: none; it belongs to one document.
#pragma once

#include <cstdint>
#include <vector>

#include "index/InternalDocumentBase.h"
#include "runtime/Text.h"

namespace Toveld {

class DocumentAttributes {
 public:
  // Appends (lower-cased name, value); a null text counts as empty.
  void Add(const WChar* name, const WChar* value);
  void Add(const WChar* name, WString value);

  // True with the value of the first pair whose name equals `name` unit for
  // unit; false with an empty text. `*value` is never null.
  bool Find(const WChar* name, const WChar** value) const;

  const AttributePair* begin() const { return pairs_.data(); }
  const AttributePair* end() const { return pairs_.data() + pairs_.size(); }

 private:
  std::vector<AttributePair> pairs_;
};

// The content fingerprint: the fingerprint of `length` units of `text` (two
// bytes each, low byte first), then, for every pair in order whose name
// does not begin with "__", combined with the fingerprint of its name and
// then with that of its value.
uint64_t DocumentContentFingerprint(const WChar* text, size_t length, const AttributePair* begin,
                                    const AttributePair* end);

}  // namespace Toveld
