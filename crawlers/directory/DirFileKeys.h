// DirFileKeys: the "__uri" key of one file of a directory crawl, and what an
// indexed key says of that file.
//
// A key is a path part (the crawler's lower-cased name, then the key name of
// each folder from the root down and of the file, each followed by
// kKeySeparator, the last one left out; DirWalk makes them), kKeySeparator,
// and the time text of the file's modification time:
// SortableIntText(seconds) "." and nine digits of nanoseconds, so that a file
// rewritten within a second has another key.
//
// Keys written before the time carried its nanoseconds end with
// SortableIntText(seconds) alone (Legacy): an indexed key of that form is
// the file's own, unchanged, when its seconds are the file's, so that a tree
// indexed before is not indexed again; such a file is parsed again at its
// next change, after which its key has the nanoseconds.
//
// A key longer than the index keeps whole (kMaxKeyLength) is the long form
// instead: the key prefix, kKeySeparator, kLongKeyMark, 32 hexadecimal
// digits of the SHA-256 digest of the path part, kKeySeparator and the time
// text. It is the same from one crawl to the next, and every long key sorts
// before all other keys of the crawler (IsLongKey). The key and its legacy
// form each take the long form by that rule, so a path near the bound may
// have a long key and a legacy key that is not.
//
// Thread-safety: a value; none needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "index/ReservedTerms.h"
#include "runtime/Text.h"

namespace Toveld {

class DirFileKeys {
 public:
  // Stands for each separator of a key's path, and ends its path part.
  static constexpr WChar kKeySeparator = u'\x0001';
  // Follows the key prefix and kKeySeparator in a long key.
  static constexpr WChar kLongKeyMark = u'\x0003';
  // The longest key the index keeps whole as a "__uri" value.
  static constexpr size_t kMaxKeyLength = kMaxTermLength - (kAttributePrefix.size() + WStringView(u"__uri.").size());

  // Whether `key`, a key of the crawler whose keys begin with `rangePrefix`
  // (the key prefix and kKeySeparator), is a long key.
  static bool IsLongKey(WStringView key, WStringView rangePrefix);
  // The path part of a key: all before its last kKeySeparator.
  static WStringView PathPart(WStringView key);

  DirFileKeys() = default;
  // The keys of the file whose path part, in normal form, is `path`, of the
  // crawler whose keys begin with `keyPrefix` (its lower-cased name),
  // modified at `modified`.
  DirFileKeys(const WString& keyPrefix, const WString& path, const struct timespec& modified);

  bool Empty() const { return key_.empty(); }
  // The key the file's document takes.
  const WString& Key() const { return key_; }
  // The key releases before gave the file: the same path part, whole
  // seconds.
  WStringView Legacy() const;
  // The normal one of the two (the key when it is, else the legacy key),
  // which has a place among the indexed keys in walk order; empty when both
  // are long.
  WStringView Placed() const;
  // The path part of the long one of the two, by which an indexed long key
  // is found; empty when neither is long.
  const WString& LongPath() const { return longPath_; }
  // The path part in normal form, of which the keys were made.
  WStringView Path() const;

  // What an indexed key says of the file.
  enum class Match {
    kOther,    // another file's
    kThis,     // the file's, unchanged (the key, or its legacy form)
    kChanged,  // the file's at another time
  };
  // `value` compared as a normal key, with the path part of Placed(). The
  // path part of a key indexed before capitals outside ASCII were
  // lower-cased keeps such capitals and is still the file's.
  Match Compare(const WString& value) const;
  // `value`, an indexed long key of LongPath(), compared by its time.
  Match CompareLong(const WString& value) const;

 private:
  WString key_;
  // The legacy key is the key without its nanoseconds, unless only the key
  // is long: then it is `normalLegacy_`.
  WString normalLegacy_;
  // The path part, kept when both keys are long (otherwise Placed() holds
  // it).
  WString longKeysPath_;
  WString longPath_;
  bool keyLong_ = false;
};

}  // namespace Toveld
