// CollectionListFile: the file "collection.dat" in the server's bin folder,
// the list of collections the collection manager keeps: each collection's
// listed name, where it lives, whether it was disabled, and its id, then the
// id the next new collection gets.
//
// Version -7, the one written (Int big-endian, VInt, String as in
// InputStream.h):
//   Int -7; VInt count; VInt next id;
//   count entries, each: String name; VInt location kind (0 a folder of its
//   own, 1 not a local folder: a remote collection, 2 the default
//   collections folder); for kinds 0 and 1 String folder (kind 0: ending
//   with a separator; kind 1: "host:port"); Int disabled (1 or 0); VInt id.
// Older versions are read too (the first Int decides):
//   v >= 0: v is the count; each entry a ByteString name (UTF-8) and an Int
//     disabled; the folder is the bin folder's path + name;
//   -1, -2: VInt count; ByteString name, ByteString folder, Int disabled;
//   -3: VInt count; legacy wide string name, Int disabled, and no folder
//     (the entry's folder is empty: no collection lives there);
//   -4, -5: VInt count, VInt next id; entries as -7 with legacy wide strings;
//   -6: as -7.
// From -3 up the entries are local folders (kind 0) numbered from 0 in file
// order, and the next id is their count. A kind-2 entry is read with the
// folder default path + name (no trailing separator).
//
// Saving writes "collection.tmp", syncs it and renames it over
// "collection.dat" (the folder synced), so a crash leaves the old list or the
// new one; a lone "collection.tmp" (complete: the list only goes after it is
// synced) is put in place by the next load. A list that could not be read
// whole (damaged, cut short, of an unknown version or kind) gives what was
// read before the fault, and is kept as "collection.dat.bad" by the first
// save after it, so that what could not be read is not overwritten.
//
// Not thread-safe: the collection manager's lock guards every call.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Directory.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class CollectionListFile {
 public:
  static constexpr int32_t kVersion = -7;
  static constexpr WStringView kFileName = u"collection.dat";
  static constexpr WStringView kTempFileName = u"collection.tmp";
  static constexpr WStringView kBadFileName = u"collection.dat.bad";

  enum class Location : uint32_t {
    kFolder = 0,         // a local collection in a folder of its own
    kRemote = 1,         // a collection of another server
    kDefaultFolder = 2,  // a local collection in the default collections folder
  };

  struct Entry {
    WString name;
    Location location = Location::kFolder;
    // kFolder: the folder; kRemote: "host:port"; kDefaultFolder: default
    // path + name when read, not written.
    WString folder;
    bool disabled = false;
    uint32_t id = 0;
  };

  struct List {
    // In the order of the file (the manager writes its name order).
    std::vector<Entry> entries;
    uint32_t nextId = 0;
  };

  // `workingDirectory` is the bin folder that holds the file, `workingPath`
  // its path and `defaultPath` the default collections folder, both ending
  // with a separator.
  CollectionListFile(Ref<Directory> workingDirectory, WString workingPath, WString defaultPath);
  CollectionListFile(const CollectionListFile&) = delete;
  CollectionListFile& operator=(const CollectionListFile&) = delete;

  // The entry that lists the local collection in `folder` (its path) under
  // `name`: kind 2 when the folder is the default path + name + '/', kind 0
  // with the folder, ending with a separator, otherwise. (A renamed
  // collection keeps its folder, so it is then listed with kind 0.)
  Entry LocalEntry(const WString& name, const WString& folder, bool disabled, uint32_t id) const;

  // Reads the list; an empty one when there is no file. A lone
  // "collection.tmp" is put in place first (and the list stays empty when
  // that fails). A list that cannot be read whole gives the entries read
  // before the fault; "Error reading %ls: %ls" (the file, the error) goes to
  // the general log.
  List Load();
  // Writes `list` in version -7 and puts it in place. The first save after a
  // load that could not read the file first keeps that file as
  // "collection.dat.bad" (logged). Raises what creating and writing the
  // temporary raise (14 when a write or its sync fails), the temporary
  // deleted and the old list still in use; and 14 when it cannot be put in
  // place (the old list in use, or, when that was just kept aside, the
  // temporary left for the next load).
  void Save(const List& list);

 private:
  // Reads the list from `in` into `list`, entry by entry, so that what was
  // read before a fault stays; raises what the stream raises, and 47 for an
  // unknown version or location kind.
  void Read(InputStream& in, List& list);
  // Opens the file, putting a lone "collection.tmp" in place first; null
  // when there is none.
  Ref<InputStream> Open();
  // Puts the synced "collection.tmp" in place, keeping an unread list aside
  // first.
  void Install();

  Ref<Directory> directory_;
  const WString workingPath_;
  const WString defaultPath_;
  // Set by a load that could not read the file, cleared by the save that
  // keeps it aside.
  bool keepUnreadFile_ = false;
};

}  // namespace Toveld
