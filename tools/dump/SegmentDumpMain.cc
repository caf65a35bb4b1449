/*
 * Runs the dump program in two stages: it reads every segments file of a folder into one list of
 * entries, then dumps the entries one at a time. A failure in the first stage ends the run, since
 * there is no reliable list to go on with. A failure in the second is reported on `err` and
 * remembered in the result while the loop goes on. Text goes to `out` as it is produced, so what
 * came before a failure stays visible.
 */
#include "tools/dump/SegmentDumpMain.h"

#include <algorithm>
#include <string>
#include <vector>

#include "index/segment/Segment.h"
#include "index/format/SegmentsFile.h"
#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tools/dump/SegmentDump.h"

namespace Toveld {

namespace {

std::string ErrorText(const ServerRuntimeError& e) { return Format("error %d: %ls", e.code, e.message); }

// Every prefix + "0segments" of the folder by name; else the oldest
// layout's "segments" when it is there.
std::vector<WString> SegmentsFileNames(Directory& directory) {
  std::vector<WString> names;
  directory.List(names);
  std::erase_if(names, [](const WString& name) { return !name.ends_with(kSegmentsFileName); });
  std::sort(names.begin(), names.end());
  if (names.empty() && directory.FileExists(WString(kLegacySegmentsFileName)))
    names.emplace_back(kLegacySegmentsFileName);
  return names;
}

std::string ListText(const WString& fileName, const SegmentsFileList& list) {
  std::string text = Format("%ls: format %d, counter %d, %d segments\n", fileName, list.format, list.counter,
                            static_cast<int32_t>(list.entries.size()));
  for (const SegmentsFileEntry& entry : list.entries) {
    text += Format("  %ls documents %d", entry.name, entry.documents);
    if (!entry.directory.empty()) text += Format(" folder %ls", entry.directory);
    text += "\n";
  }
  return text;
}

// The folder the entry names (stored with either separator), or the
// partition's own when it names none or that one.
Ref<Directory> FolderOf(const SegmentsFileEntry& entry, const Ref<Directory>& partition) {
  // The early return also guarantees that back() below never sees an empty string.
  if (entry.directory.empty()) return partition;
  WString folder = entry.directory;
  std::replace(folder.begin(), folder.end(), u'\\', u'/');
  if (folder.back() != u'/') folder.push_back(u'/');
  // The comparison is by text after the separators are made uniform: "data\en" becomes "data/en/".
  // Another spelling of the partition's folder does not match and opens a directory of its own.
  return folder == FolderPathOf(*partition) ? partition : MakeFSDirectory(folder, false);
}

void DumpOneSegment(const WString& name, const Ref<Directory>& folder, std::ostream& out) {
  // The files are listed before the segment is opened, because opening can rename or delete a
  // ".tmp" deletions file. The list therefore shows the folder as it was found.
  out << Format("\nsegment %ls\n", name) << DumpSegmentFiles(*folder, name);
  Ref<Segment> segment = MakeRef<Segment>(name, folder, nullptr, true);
  out << DumpPostings(*folder, name, kPostingsPerTerm);
  out << DumpStoredData(*segment);
  out << DumpDeletions(*segment);
}

}  // namespace

int SegmentDumpMain(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  if (argc < 2 || argc > 3) {
    err << "usage: segment_dump INDEX_DIR [SEGMENT]\n";
    return 2;
  }
  const std::string path = argv[1];
  FileInfo info;
  if (GetFileInfo(path, info) != 0 || info.mode != FileInfo::kFolder) {
    err << "segment_dump: " << path << " is not a folder\n";
    return 1;
  }
  Ref<Directory> partition;
  std::vector<SegmentsFileEntry> entries;
  try {
    partition = MakeFSDirectory(UTF8ToWide(path), false);
    const std::vector<WString> listNames = SegmentsFileNames(*partition);
    if (listNames.empty()) {
      err << "segment_dump: " << path << " holds no segments file\n";
      return 1;
    }
    for (const WString& listName : listNames) {
      SegmentsFileList list = ReadSegmentsFile(*partition->OpenInput(listName));
      out << ListText(listName, list);
      // Entries are appended list by list without removing repeats, so a segment named in two
      // lists is dumped twice.
      entries.insert(entries.end(), list.entries.begin(), list.entries.end());
    }
  } catch (const ServerRuntimeError& e) {
    err << "segment_dump: " << ErrorText(e) << "\n";
    return 1;
  }
  if (argc == 3) {
    // An unlisted name keeps the empty folder set here, which FolderOf turns into the partition
    // itself. If several lists name the segment, the first entry wins.
    SegmentsFileEntry chosen{UTF8ToWide(std::string(argv[2])), WString(), 0};
    auto listed = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == chosen.name; });
    // Copied out of `entries` first, because the next assignment replaces the vector `listed`
    // points into.
    if (listed != entries.end()) chosen = *listed;
    entries = {chosen};
  }
  int result = 0;
  for (const SegmentsFileEntry& entry : entries) {
    // The try sits inside the loop so that one unreadable segment does not stop the rest. FolderOf
    // is called inside it too, so a folder that fails to open counts against its own segment. Once
    // set to 1, the result stays 1 even if later segments succeed.
    try {
      DumpOneSegment(entry.name, FolderOf(entry, partition), out);
    } catch (const ServerRuntimeError& e) {
      err << Format("segment_dump: segment %ls: %s\n", entry.name, ErrorText(e));
      result = 1;
    }
  }
  return result;
}

}  // namespace Toveld
