/*
 * Builds the index keys for one file at one modification time and compares indexed values with
 * them. The constructor picks the ordinary or the digest form by length, and the accessors derive
 * their views from what it stored. Compare and CompareLong then tell the same state from a changed
 * one. The views point into the object's own strings, so they must not outlive it.
 */
#include "crawlers/directory/DirFileKeys.h"

#include <openssl/evp.h>

#include <new>

#include "runtime/SortableNumbers.h"

namespace Toveld {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The long key's text for the path part `path`: hexadecimal digits of its
// digest.
WString LongKeyDigest(const WString& path) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Hashes the raw bytes of the code units, so the text depends on byte order; the first 16 digest
  // bytes give 32 digits.
  if (EVP_Digest(path.data(), path.size() * sizeof(WChar), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw std::bad_alloc();
  }
  WString text;
  for (unsigned int i = 0; i < 16 && i < size; ++i) {
    text.push_back(static_cast<WChar>(kHex[digest[i] >> 4]));
    text.push_back(static_cast<WChar>(kHex[digest[i] & 0xF]));
  }
  return text;
}

// The length of the time's nanoseconds in a key: '.' and nine digits.
constexpr size_t kNanosecondsLength = 10;

// Appends '.' and the nine digits of `nanoseconds`.
void AppendNanoseconds(WString& key, long nanoseconds) {
  const size_t end = key.size() + kNanosecondsLength;
  key.resize(end, u'0');
  key[end - kNanosecondsLength] = u'.';
  // Fills from the right and leaves the zero padding: 1500 becomes .000001500. The fixed width
  // keeps text order equal to time order and lets Legacy cut the part off by length.
  for (size_t i = end; i-- > end - kNanosecondsLength + 1 && nanoseconds > 0; nanoseconds /= 10) {
    key[i] = static_cast<WChar>(u'0' + nanoseconds % 10);
  }
}

}  // namespace

bool DirFileKeys::IsLongKey(WStringView key, WStringView rangePrefix) {
  return key.size() > rangePrefix.size() && key[rangePrefix.size()] == kLongKeyMark &&
         key.substr(0, rangePrefix.size()) == rangePrefix;
}

WStringView DirFileKeys::PathPart(WStringView key) {
  const size_t separator = key.rfind(kKeySeparator);
  return separator == WStringView::npos ? key : key.substr(0, separator);
}

DirFileKeys::DirFileKeys(const WString& keyPrefix, const WString& path, const struct timespec& modified) {
  const WString seconds = SortableIntText(static_cast<int32_t>(modified.tv_sec));
  const bool legacyLong = path.size() + 1 + seconds.size() > kMaxKeyLength;
  keyLong_ = path.size() + 1 + seconds.size() + kNanosecondsLength > kMaxKeyLength;
  if (keyLong_) {
    longPath_ = keyPrefix + kKeySeparator + kLongKeyMark + LongKeyDigest(path);
    // For ten path lengths the key with seconds fits but nanoseconds push it over the limit. The
    // seconds-only form is then kept, as an indexed key may still have it.
    if (legacyLong) {
      longKeysPath_ = path;
    } else {
      normalLegacy_ = path + kKeySeparator + seconds;
    }
  }
  const WString& keyPath = keyLong_ ? longPath_ : path;
  key_.reserve(keyPath.size() + 1 + seconds.size() + kNanosecondsLength);
  key_.append(keyPath).append(1, kKeySeparator).append(seconds);
  AppendNanoseconds(key_, modified.tv_nsec);
}

WStringView DirFileKeys::Legacy() const {
  if (!normalLegacy_.empty()) return normalLegacy_;
  return WStringView(key_).substr(0, key_.size() - kNanosecondsLength);
}

WStringView DirFileKeys::Path() const {
  const WStringView placed = Placed();
  return placed.empty() ? WStringView(longKeysPath_) : PathPart(placed);
}

// Empty when even the seconds-only key is too long, so Compare can match such a file only by exact
// value.
WStringView DirFileKeys::Placed() const {
  if (!keyLong_) return key_;
  return normalLegacy_;
}

DirFileKeys::Match DirFileKeys::Compare(const WString& value) const {
  if (value == key_ || value == Legacy()) return Match::kThis;
  const WStringView placed = Placed();
  if (placed.empty()) return Match::kOther;
  const size_t path = placed.rfind(kKeySeparator);
  // The same path part, and a time after it (not the key of a file under a
  // folder of that name).
  if (value.size() > path && value[path] == kKeySeparator && value.find(kKeySeparator, path + 1) == WString::npos &&
      EqualsNoCase(WStringView(value).substr(0, path), placed.substr(0, path))) {
    return Match::kChanged;
  }
  return Match::kOther;
}

// Expects a value already matched by its path part: whatever differs is taken as a change of time,
// never as another file.
DirFileKeys::Match DirFileKeys::CompareLong(const WString& value) const {
  return value == key_ || value == Legacy() ? Match::kThis : Match::kChanged;
}

}  // namespace Toveld
