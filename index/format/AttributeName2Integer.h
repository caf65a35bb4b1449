// AttributeName2Integer: a segment's table of the attribute names whose
// values it stores, so a stored value names its attribute by a small number.
//
// Entries are {name, integer}; the integer is the attribute's value type (0
// string, 1 integer, 2 time) and the number of an entry is its 1-based place.
// Names added through `Add` are lower-cased; names read from a file are kept
// as stored.
//
// File form (the "attributes" sub-file of ".ddi", or N + ".atr" in old
// segments), in stream encodings:
//   VInt -4 (the marker: FC FF FF FF 0F), VInt count,
//   per entry: String name, VInt integer.
// Older forms, read but never written:
//   marker -1, -2 or -3, version not 0: names as VInt unit count + UTF-16LE
//   any negative marker, version 0:      names as VInt byte count + UTF-8
//   no marker (the first VInt >= 0 is the count): names as VInt byte count +
//                                        UTF-8, and no integer (taken as 0)
//
// A table belongs to one writer, merger or segment reader and is filled
// before it is shared; after that it is only read.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/Directory.h"
#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

class AttributeName2Integer {
 public:
  static constexpr int32_t kCurrentMarker = -4;

  AttributeName2Integer() = default;

  // Appends {lower-cased name, integer}; an equal entry may already exist.
  void Add(WStringView name, int32_t integer);
  // The number of the first entry whose name equals the lower-cased name,
  // or -1.
  int32_t Find(WStringView name) const;
  // The number of the first entry with the lower-cased name and this
  // integer, or -1.
  int32_t Find(WStringView name, int32_t integer) const;
  // For 1 <= number <= Count(); any other number raises 26 with (number - 1,
  // 0, Count()). Callers check numbers read from a file first: one outside
  // the table is a damaged file (15).
  const WString& GetName(int32_t number) const;
  int32_t GetId(int32_t number) const;
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }

  // Writes the current form.
  void Write(OutputStream& out) const;
  // Appends the entries of the stream, in any of the forms above. Raises 15
  // for a count that cannot fit in the rest of the stream or a marker of no
  // known form (stream errors pass through); the entries read before the
  // error stay appended.
  void Read(InputStream& in, int32_t segmentVersion);
  // Reads N + ".atr" (1024-byte buffer). When opening or reading it raises a
  // ServerRuntimeError, logs "Can't open AttributeName2Integer (%ls.atr)
  // Error:%ls(%d)" at level 3 and raises the same error on.
  void Load(Directory& directory, const WString& segmentName, int32_t segmentVersion);
  // Appends, in `other`'s order and lower-cased, every entry of `other` for
  // which this table has no entry with the same name and integer.
  void Merge(const AttributeName2Integer& other);

 private:
  struct Entry {
    WString name;
    int32_t integer;
  };

  void CheckNumber(int32_t number) const;

  std::vector<Entry> entries_;
};

}  // namespace Toveld
