// SegmentList: the durable list of one partition's segments, the segments
// file (SegmentsFile.h) prefix + "0segments" in the partition's folder,
// with its ".new" while a successor is written and its ".old" while a
// rebalance may still be rolled back. It reads a list and opens the
// segments it names, tidies the folder after it, writes a list, saves the
// list aside for a rebalance, puts the saved list back and commits it. The
// list in memory stays with the partition manager, which passes it in.
//
// Ownership: owned by its partition manager; the folder is shared, the
// settings record is borrowed (it outlives the partition).
// Thread-safety: none of its own. The partition manager calls it while
// opening or under its update hold; only Load and ReadFile, which change
// nothing, are called otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "index/IndexSettings.h"
#include "index/format/SegmentsFile.h"
#include "index/segment/Segment.h"
#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class SegmentList {
 public:
  // How far a write of the list got.
  enum class Durability { Durable, InPlaceNotDurable };

  // What a segments file lists, every entry opened.
  struct Listed {
    // False when no segments file exists.
    bool found = false;
    int32_t counter = 0;
    // The sum of the document fields of the entries.
    int32_t documents = 0;
    std::vector<Ref<Segment>> segments;
  };

  // The list of the partition `partitionId` (named in log lines) in
  // `directory`, whose names start with `prefix` ("en").
  SegmentList(Ref<Directory> directory, const WString& prefix, IndexSettings* settings, int32_t partitionId);
  SegmentList(const SegmentList&) = delete;
  SegmentList& operator=(const SegmentList&) = delete;

  // prefix + "0segments" + `suffix`.
  WString FileName(WStringView suffix) const;

  // Reads the segments file of `directory` (prefix + "0segments", else its
  // ".new", else "segments") into `list` and answers its name; empty when
  // there is none to read (an unreadable ".new" alone is an unfinished
  // first list: logged and ignored). Raises as ReadSegmentsFile for a file
  // that exists.
  WString ReadFile(Directory& directory, SegmentsFileList& list) const;
  // Reads the segments file of `directory` and opens every segment it
  // lists; with `useStoredDirectories` an entry's stored folder is opened
  // for its segment. Raises, opening nothing: the errors of ReadFile, 15
  // (naming the list) for a listed name that is not a plain file name, and
  // the error of a segment that cannot be opened (both logged, level 1).
  Listed Load(const Ref<Directory>& directory, bool useStoredDirectories) const;
  // After a list was read: when `listFound`, deletes the folder's segment
  // files of every name `segments` does not name (while the ".old" exists,
  // only those numbered above `counter`). Answers the counter raised past
  // every segment name of the folder that `segments` lists, and without a
  // list past every segment file of the folder.
  int32_t Tidy(const std::vector<Ref<Segment>>& segments, bool listFound, int32_t counter) const;

  // Writes `segments` with `counter` as the segments file, through its
  // ".new" replaced durably. Raises 14 when the new file did not take the
  // place of the old one (the ".new" is deleted); InPlaceNotDurable when it
  // did but the folder could not be synced.
  Durability Write(const std::vector<Ref<Segment>>& segments, int32_t counter);
  // Raises 14 for a list written in place whose folder could not be synced.
  [[noreturn]] void ThrowNotDurable() const;

  // True while a list is saved aside as prefix + "0segments.old".
  bool HasOldList() const;
  // Saves the list aside as the ".old" before a replacement is written: the
  // segments file is renamed (an empty list is written when there is none,
  // so that a roll-back takes the replacement out again), and the folder
  // synced. Raises 14 when the ".old" is not durable.
  void SaveAsOld(int32_t counter);
  // Makes the ".old" the segments file again, durably; raises 14 when it
  // is not.
  void PutOldBack();
  // Deletes the segments the ".old" lists and the ".old" itself.
  void CommitOld();
  // Deletes, in the partition's folder, every file of every segment listed
  // in `fileName`; nothing when the file cannot be opened or read.
  void DeleteListedSegments(const WString& fileName);

 private:
  // Opens one segment that `listName` lists (see Load).
  Ref<Segment> OpenListedSegment(const SegmentsFileEntry& entry, const WString& listName,
                                 const Ref<Directory>& directory, bool useStoredDirectories,
                                 std::vector<Ref<Directory>>& folders) const;

  const Ref<Directory> directory_;
  const WString prefix_;
  IndexSettings* const settings_;
  const int32_t partitionId_;
};

}  // namespace Toveld
