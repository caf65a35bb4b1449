/*
 * Stores attribute pairs and reduces a document's content to one 64-bit value. Both Add overloads
 * end in one push_back that lower-cases the name; DocumentContentFingerprint walks such pairs in
 * order and folds names and values into the fingerprint of the text.
 */
#include "collections/documents/DocumentAttributes.h"

#include <bit>

#include "runtime/Fingerprint.h"

namespace Toveld {

namespace {

const WChar kEmptyText[] = u"";

WString LowerCasedName(const WChar* name) {
  WString lowered(name ? name : kEmptyText);
  ToLowerInPlace(lowered);
  return lowered;
}

// Wide text is fingerprinted as its in-memory bytes, which are the stored
// low-byte-first form only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

uint64_t FingerprintOfUnits(const WChar* units, size_t length) {
  // The length counts units but the hash takes bytes: 3 units make 6 bytes.
  return Fingerprint64OfBytes(units, length * sizeof(WChar));
}

}  // namespace

void DocumentAttributes::Add(const WChar* name, const WChar* value) {
  Add(name, WString(value ? value : kEmptyText));
}

void DocumentAttributes::Add(const WChar* name, WString value) {
  pairs_.push_back(AttributePair{LowerCasedName(name), std::move(value)});
}

bool DocumentAttributes::Find(const WChar* name, const WChar** value) const {
  // The wanted name is not lower-cased: after adding Title, a search for title succeeds and one
  // for Title fails.
  const WStringView wanted(name ? name : kEmptyText);
  for (const AttributePair& pair : pairs_) {
    if (pair.name == wanted) {
      *value = pair.value.c_str();
      return true;
    }
  }
  *value = kEmptyText;
  return false;
}

uint64_t DocumentContentFingerprint(const WChar* text, size_t length, const AttributePair* begin,
                                    const AttributePair* end) {
  uint64_t f = FingerprintOfUnits(text, length);
  for (const AttributePair* pair = begin; pair != end; ++pair) {
    // Two documents that differ only in such attributes get the same fingerprint.
    if (pair->name.starts_with(u"__")) continue;
    f = Fingerprint64Combine(f, FingerprintOfUnits(pair->name.data(), pair->name.size()));
    f = Fingerprint64Combine(f, FingerprintOfUnits(pair->value.data(), pair->value.size()));
  }
  return f;
}

}  // namespace Toveld
