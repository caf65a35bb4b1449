#include "index/partition/SegmentList.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "index/format/CorruptFile.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/Hash.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

// The number of a segment name `prefix` + decimal digits; -1 for any other
// name. Saturates instead of overflowing.
int64_t SegmentNumber(WStringView name, WStringView prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
  int64_t number = 0;
  for (WChar c : name.substr(prefix.size())) {
    if (c < u'0' || c > u'9') return -1;
    number = std::min<int64_t>(number * 10 + (c - u'0'), std::numeric_limits<int32_t>::max() + int64_t{1});
  }
  return number;
}

// The segment name of a segment file (the part before the first '.'), or
// empty when the file name has no extension.
WStringView SegmentNameOfFile(WStringView fileName) {
  const size_t dot = fileName.find(u'.');
  return dot == WStringView::npos ? WStringView() : fileName.substr(0, dot);
}

// A stored folder path with '/' separators and one trailing '/'.
WString NormalizedFolder(WStringView path) {
  WString folder(path);
  std::replace(folder.begin(), folder.end(), u'\\', u'/');
  if (folder.back() != u'/') folder.push_back(u'/');
  return folder;
}

}  // namespace

SegmentList::SegmentList(Ref<Directory> directory, const WString& prefix, IndexSettings* settings, int32_t partitionId)
    : directory_(std::move(directory)), prefix_(prefix), settings_(settings), partitionId_(partitionId) {}

WString SegmentList::FileName(WStringView suffix) const {
  WString name = prefix_;
  name.append(kSegmentsFileName);
  name.append(suffix);
  return name;
}

WString SegmentList::ReadFile(Directory& directory, SegmentsFileList& list) const {
  const WString listName = FileName(u"");
  const WString newName = FileName(kNewFileSuffix);
  const WString legacyName(kLegacySegmentsFileName);
  if (directory.FileExists(listName)) {
    // A list that exists must be read: an empty list in its place would be
    // written over it by the next merge.
    list = ReadSegmentsFile(*directory.OpenInput(listName));
    return listName;
  }
  if (directory.FileExists(newName)) {
    // The list is only ever taken away once its successor is complete, so
    // a ".new" without the list is either that successor or the first list
    // of the partition cut short before it took effect.
    try {
      list = ReadSegmentsFile(*directory.OpenInput(newName));
    } catch (const ServerRuntimeError& e) {
      OutputToLog(1, "Ignoring %ls, an unfinished first segments file (%ls[%d])", newName, e.message, e.code);
      return WString();
    }
    return newName;
  }
  if (directory.FileExists(legacyName)) {
    list = ReadSegmentsFile(*directory.OpenInput(legacyName));
    return legacyName;
  }
  return WString();
}

SegmentList::Listed SegmentList::Load(const Ref<Directory>& directory, bool useStoredDirectories) const {
  Listed result;
  SegmentsFileList list;
  const WString listName = ReadFile(*directory, list);
  if (listName.empty()) return result;
  result.found = true;
  result.counter = list.counter;
  std::vector<Ref<Directory>> folders;
  for (const SegmentsFileEntry& entry : list.entries) {
    result.segments.push_back(OpenListedSegment(entry, listName, directory, useStoredDirectories, folders));
    result.documents += entry.documents;
  }
  return result;
}

Ref<Segment> SegmentList::OpenListedSegment(const SegmentsFileEntry& entry, const WString& listName,
                                            const Ref<Directory>& directory, bool useStoredDirectories,
                                            std::vector<Ref<Directory>>& folders) const {
  if (!IsPlainFileName(entry.name)) {
    OutputToLog(1, "Partition %d: %ls lists \"%ls\", which is not a plain file name; the partition is not opened",
                partitionId_, listName, entry.name);
    ThrowCorruptFile(listName);
  }
  try {
    Ref<Directory> folder = directory;
    if (useStoredDirectories && !entry.directory.empty()) {
      const WString path = NormalizedFolder(entry.directory);
      // The partition's own folder stays one directory object, so that its
      // segments are recognised as the partition's.
      if (path != FolderPathOf(*directory)) {
        auto known = std::find_if(folders.begin(), folders.end(),
                                  [&](const Ref<Directory>& d) { return FolderPathOf(*d) == path; });
        if (known == folders.end()) {
          folders.push_back(settings_->System->OpenDirectory(path));
          known = folders.end() - 1;
        }
        folder = *known;
      }
    }
    return MakeRef<Segment>(entry.name, folder, settings_->AttributeManager, false);
  } catch (const ServerRuntimeError& e) {
    // Opened without it, the partition would write its next list without
    // it, and its documents would be lost for good although the cause may
    // pass (too many open files, no permission, a device error).
    OutputToLog(1, "Partition %d: the segment %ls listed in %ls cannot be opened (%ls[%d]); the partition is not opened",
                partitionId_, entry.name, listName, e.message, e.code);
    throw;
  }
}

int32_t SegmentList::Tidy(const std::vector<Ref<Segment>>& segments, bool listFound, int32_t listCounter) const {
  std::vector<WString> names;
  if (!directory_->List(names)) return listCounter;
  int64_t counter = listCounter;
  // The names the list gives, in whatever folder: a file of this folder
  // under such a name is never taken for a leftover.
  std::unordered_set<WString, WideStringHash, std::equal_to<>> listed;
  for (const Ref<Segment>& segment : segments) {
    listed.insert(segment->GetName());
    if (segment->GetDirectory() != directory_) continue;
    // A counter behind a listed name would hand that name out again.
    counter = std::max(counter, SegmentNumber(segment->GetName(), prefix_));
  }
  if (!listFound) {
    // Without a list the counter says nothing about the files found: keep
    // them, and number new segments after them.
    for (const WString& name : names) counter = std::max(counter, SegmentNumber(SegmentNameOfFile(name), prefix_));
    if (counter > listCounter) {
      OutputToLog(1, "Partition %d has segment files but no segments file; they are kept", partitionId_);
    }
  } else {
    // Every segment of the folder is listed once it is in use, so the files
    // of any other segment name were left by a merge or a first flush that
    // never reached the list. While a rebalance may still be rolled back,
    // the segments its saved list names are kept too: only the names above
    // the counter, never handed to a list yet, go then.
    const bool rollBackPending = directory_->FileExists(FileName(kOldFileSuffix));
    for (const WString& name : names) {
      const WStringView segmentName = SegmentNameOfFile(name);
      const int64_t number = SegmentNumber(segmentName, prefix_);
      if (number < 0 || listed.count(segmentName) != 0 || (rollBackPending && number <= counter)) continue;
      OutputToLog(1, "Deleting %ls, a segment file the list of partition %d does not name", name, partitionId_);
      directory_->DeleteFile(name);
    }
  }
  return static_cast<int32_t>(std::min<int64_t>(counter, std::numeric_limits<int32_t>::max()));
}

SegmentList::Durability SegmentList::Write(const std::vector<Ref<Segment>>& segments, int32_t counter) {
  std::vector<SegmentsFileEntry> entries;
  entries.reserve(segments.size());
  for (const Ref<Segment>& segment : segments) {
    entries.push_back({segment->GetName(), segment->GetDirectoryPath(), segment->GetNumberOfDocuments()});
  }
  const WString listName = FileName(u"");
  const WString newName = FileName(kNewFileSuffix);
  bool replaced;
  try {
    // Writing closes the file, which syncs it: nothing is listed before it
    // is durable.
    WriteSegmentsFile(*directory_, newName, counter, entries);
    replaced = directory_->ReplaceSyncedDurably(newName, listName);
  } catch (...) {
    // An unfinished ".new" must not be read as the list by a later opening.
    directory_->DeleteFile(newName);
    throw;
  }
  if (!replaced && directory_->FileExists(newName)) {
    directory_->DeleteFile(newName);
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot replace the file %ls by %ls", listName, newName));
  }
  if (!replaced) {
    OutputToLog(1, "%ls was replaced, but its folder could not be synced", listName);
    return Durability::InPlaceNotDurable;
  }
  return Durability::Durable;
}

void SegmentList::ThrowNotDurable() const {
  throw ServerRuntimeError::WithText(
      kErrorWriteBytes, FormatWide(u"The segments file %ls is in place, but its folder could not be synced", FileName(u"")));
}

bool SegmentList::HasOldList() const { return directory_->FileExists(FileName(kOldFileSuffix)); }

void SegmentList::SaveAsOld(int32_t counter) {
  const WString listName = FileName(u"");
  const WString oldName = FileName(kOldFileSuffix);
  if (directory_->FileExists(listName)) {
    if (!directory_->RenameFile(listName, oldName) || !directory_->Sync()) {
      throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot rename %ls to %ls", listName, oldName));
    }
  } else {
    // A partition that never wrote a list keeps an empty one, so that a
    // roll-back takes the new segment out again.
    WriteSegmentsFile(*directory_, oldName, counter, {});
    if (!directory_->Sync()) throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot sync %ls", oldName));
  }
}

void SegmentList::PutOldBack() {
  const WString listName = FileName(u"");
  const WString oldName = FileName(kOldFileSuffix);
  if (!directory_->ReplaceDurably(oldName, listName)) {
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot put %ls back in the place of %ls", oldName, listName));
  }
}

void SegmentList::CommitOld() {
  const WString oldName = FileName(kOldFileSuffix);
  DeleteListedSegments(oldName);
  directory_->DeleteFile(oldName);
}

void SegmentList::DeleteListedSegments(const WString& fileName) {
  SegmentsFileList list;
  try {
    list = ReadSegmentsFile(*directory_->OpenInput(fileName));
  } catch (const ServerRuntimeError&) {
    return;
  }
  for (const SegmentsFileEntry& entry : list.entries) {
    if (IsPlainFileName(entry.name)) Segment::DeleteFiles(*directory_, entry.name);
  }
}

}  // namespace Toveld
