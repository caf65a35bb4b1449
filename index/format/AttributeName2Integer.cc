/*
 * Keeps a segment's attribute names in a vector where an entry's place, counted from 1, is its
 * number. Add, Read and Merge only append, so a number once given keeps its meaning. Add and both
 * Find methods lower-case the name, while Read keeps the stored spelling. Write emits the current
 * form alone; Read accepts the older ones too, choosing the name decoding from the marker and the
 * segment version.
 */
#include "index/format/AttributeName2Integer.h"

#include <string>

#include "index/format/CorruptFile.h"
#include "index/format/SegmentFileNames.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {

namespace {

enum class NameForm { String, LegacyWide, Utf8Bytes };

}  // namespace

void AttributeName2Integer::Add(WStringView name, int32_t integer) { entries_.push_back({ToLower(name), integer}); }

int32_t AttributeName2Integer::Find(WStringView name) const {
  const WString lower = ToLower(name);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == lower) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

int32_t AttributeName2Integer::Find(WStringView name, int32_t integer) const {
  const WString lower = ToLower(name);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == lower && entries_[i].integer == integer) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

void AttributeName2Integer::CheckNumber(int32_t number) const {
  // The error reports the index from 0: in a table of 3 entries, number 4 raises with 3, 0 and 3.
  if (number < 1 || number > Count()) throw ServerRuntimeError(kErrorAttributeIndexOutOfRange, number - 1, 0, Count());
}

const WString& AttributeName2Integer::GetName(int32_t number) const {
  CheckNumber(number);
  return entries_[static_cast<size_t>(number - 1)].name;
}

int32_t AttributeName2Integer::GetId(int32_t number) const {
  CheckNumber(number);
  return entries_[static_cast<size_t>(number - 1)].integer;
}

void AttributeName2Integer::Write(OutputStream& out) const {
  out.WriteVInt(static_cast<uint32_t>(kCurrentMarker));
  out.WriteVInt(static_cast<uint32_t>(entries_.size()));
  for (const Entry& entry : entries_) {
    out.WriteString(entry.name);
    out.WriteVInt(static_cast<uint32_t>(entry.integer));
  }
}

void AttributeName2Integer::Read(InputStream& in, int32_t segmentVersion) {
  const int32_t first = static_cast<int32_t>(in.ReadVInt());
  // The sign tells the two layouts apart: a first value below 0 is a marker and the count follows
  // it; otherwise it is the count itself.
  const bool hasMarker = first < 0;
  const int32_t count = hasMarker ? static_cast<int32_t>(in.ReadVInt()) : first;
  NameForm form = NameForm::Utf8Bytes;
  // A marker in a version 0 segment leaves the form at Utf8Bytes whatever its value, so an unknown
  // marker is refused only in other versions.
  if (hasMarker && segmentVersion != 0) {
    if (first == kCurrentMarker) {
      form = NameForm::String;
    } else if (first >= -3) {
      form = NameForm::LegacyWide;
    } else {
      ThrowCorruptFile(in);
    }
  }
  // Each entry takes at least one byte for its name and, with a marker, one
  // for its integer.
  if (count < 0) ThrowCorruptFile(in);
  // Checked before the loop so that a damaged count stops here instead of growing the table: with
  // a marker, a count of 1000 needs at least 2000 bytes.
  in.CheckCount(static_cast<uint64_t>(count), hasMarker ? 2 : 1);
  std::string bytes;
  for (int32_t i = 0; i < count; ++i) {
    Entry entry;
    switch (form) {
      case NameForm::String:
        in.ReadString(entry.name);
        break;
      case NameForm::LegacyWide:
        ReadWideString(in, entry.name, true);
        break;
      case NameForm::Utf8Bytes:
        in.ReadByteString(bytes);
        entry.name = UTF8ToWide(bytes);
        break;
    }
    entry.integer = hasMarker ? static_cast<int32_t>(in.ReadVInt()) : 0;
    entries_.push_back(std::move(entry));
  }
}

void AttributeName2Integer::Load(Directory& directory, const WString& segmentName, int32_t segmentVersion) {
  try {
    Ref<InputStream> in = directory.OpenInput(SegmentFileName(segmentName, kAttributeTableExtension), 1024);
    Read(*in, segmentVersion);
  } catch (const ServerRuntimeError& e) {
    OutputToLog(3, "Can't open AttributeName2Integer (%ls.atr) Error:%ls(%d)", segmentName, e.message, e.code);
    throw;
  }
}

void AttributeName2Integer::Merge(const AttributeName2Integer& other) {
  // Indexes, not iterators: merging a table into itself appends to the
  // vector being walked.
  const size_t n = other.entries_.size();
  for (size_t i = 0; i < n; ++i) {
    const Entry& entry = other.entries_[i];
    bool present = false;
    // Both fields must match, so one name with integers 0 and 1 stays two entries.
    for (const Entry& mine : entries_) {
      if (mine.integer == entry.integer && mine.name == entry.name) {
        present = true;
        break;
      }
    }
    if (!present) {
      const Entry copy = entry;
      Add(copy.name, copy.integer);
    }
  }
}

}  // namespace Toveld
