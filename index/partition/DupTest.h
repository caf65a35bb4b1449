// DupTest: the web crawler's set of content fingerprints seen during one
// crawl, each with the fingerprint of the URL it was first seen under.
//
// Keys added since the last merge wait in memory (at most 5); the rest live
// in two sorted files of the store's directory:
//   name + ".dup"      16-byte records, key then value, both little-endian
//                      unsigned 64-bit, sorted by key ascending, no key
//                      twice; records = length / 16
//   name + ".dup.idx"  the key of every tenth record (records 0, 10, 20, ...,
//                      up to the last), 8 bytes each, little-endian; a key
//                      lies in the block of the last entry not above it
// A merge writes ".dup.tmp" and ".dup.idx.tmp" and puts them in place as a
// pair (the index deleted first, then the data renamed, then the index), so
// a crash never leaves an index over other data.
//
// Ownership: the store owns its files for its lifetime: files of an earlier
// store of the same name are not read (the first merge replaces them) and
// destroying the store deletes both files. Thread-safety: none; one crawl
// thread uses a store.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "runtime/Directory.h"
#include "runtime/File.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class DupTest {
 public:
  struct Result {
    bool found = false;
    uint64_t value = 0;
  };

  // An empty store over `directory`; reads nothing yet.
  DupTest(Ref<Directory> directory, const WString& name);
  // Deletes name + ".dup" and name + ".dup.idx" (failures ignored).
  virtual ~DupTest();
  DupTest(const DupTest&) = delete;
  DupTest& operator=(const DupTest&) = delete;

  // A key seen before gives {true, the value stored with it the first
  // time}; a new key is remembered with `value` and gives {false, 0}. The
  // sixth pending key merges the pending keys to disk. Raises the errors of
  // writing the temporary files and of putting them in place (12, 14); the
  // key then stays pending and the files in view stay as they were.
  Result Test(uint64_t key, uint64_t value);

  // For tests and tools: keys waiting in memory, records and index entries
  // in view.
  size_t PendingCount() const { return pending_.size(); }
  int32_t RecordCount() const { return recordCount_; }
  int32_t IndexCount() const { return indexCount_; }

 private:
  bool FindOnDisk(uint64_t key, uint64_t& value) const;
  void MergeToDisk();
  // Maps both files; a failure leaves the counts as far as they were set.
  void Load();
  void ReleaseViews();

  std::unordered_map<uint64_t, uint64_t> pending_;
  int32_t indexCount_ = 0;
  int32_t recordCount_ = 0;
  const uint8_t* indexView_ = nullptr;
  const uint8_t* recordView_ = nullptr;
  Ref<MappedFile> mappedRecords_;
  Ref<MappedFile> mappedIndex_;
  Ref<Directory> directory_;
  // name + ".dup" and name + ".dup.idx".
  const WString recordName_;
  const WString indexName_;
};

}  // namespace Toveld
