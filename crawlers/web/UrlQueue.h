// UrlQueue: the first-in first-out queue of the pages a web crawl still has
// to fetch, in bounded memory.
//
// At most two blocks of kBlockSize bytes and the front entry are in memory;
// full blocks spill to "URLQueue.tmp" in the crawler's working folder.
// Block layout: entries one after another, each the byte 1, the kind (4
// bytes), then for kind 0 the fingerprint (8 bytes), for kind 1 the URL's
// byte count (2 bytes), its bytes and the hops (4 bytes), all little-endian;
// a 0 byte after the last entry ends the block. The file holds whole blocks
// at multiples of kBlockSize; the place of a block read back is taken by
// the next spill, so the file never grows beyond the most blocks waiting at
// once. Entries come out in push order: the front entry, the read block,
// the spilled blocks in spill order, then the write block.
//
// Failures of the file raise ServerRuntimeError (the crawl ends by it); the
// queue then stays as it was, and no entry is ever handed out from a block
// that was not read whole.
//
// Ownership: the queue owns "URLQueue.tmp" and deletes it when destroyed,
// whatever is still queued. Thread-safety: none; one crawl thread uses it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "crawlers/web/QueueEntry.h"
#include "runtime/Directory.h"
#include "runtime/File.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class UrlQueue {
 public:
  static constexpr size_t kBlockSize = 10000;

  // Creates (or empties) "URLQueue.tmp" in `workingFolder`. Raises 45 (the
  // file's path) when it cannot be created, or the folder's error.
  explicit UrlQueue(const Ref<Directory>& workingFolder);
  ~UrlQueue();
  UrlQueue(const UrlQueue&) = delete;
  UrlQueue& operator=(const UrlQueue&) = delete;

  bool IsEmpty() const { return count_ == 0; }
  // The oldest entry. REQUIRES: !IsEmpty().
  const QueueEntry& Front() const { return front_; }

  // Appends `entry`. An entry that would take kBlockSize bytes or more in a
  // block (a URL of 9,989 bytes or more) is dropped, unless the queue is
  // empty (the front entry never goes into a block). Raises 14 when a full
  // block cannot be spilled; the entry is not queued then.
  void Push(const QueueEntry& entry);
  // Removes the oldest entry. REQUIRES: !IsEmpty(). Raises 13 when a
  // spilled block cannot be read back (the queue is then unchanged), 15
  // when what was read holds no entry where one should be.
  void Pop();

 private:
  // Writes the write block to the file and starts a new one.
  void Spill();
  // Makes the next block the read block.
  void NextReadBlock();
  // Decodes the entry at the read position into the front entry.
  void DecodeFront();
  // The spill file's path, for messages.
  WString FilePath() const;

  Ref<Directory> folder_;
  Ref<File> file_;
  // Offsets of spilled blocks waiting to be read, in spill order, and of
  // places free for the next spill, in the order they were freed.
  std::deque<uint64_t> waiting_;
  std::deque<uint64_t> free_;
  uint64_t fileLength_ = 0;
  std::array<uint8_t, kBlockSize> blocks_[2] = {};
  uint8_t* writeBlock_ = blocks_[0].data();
  uint8_t* readBlock_ = blocks_[1].data();
  size_t writePosition_ = 0;
  size_t readPosition_ = 0;
  size_t count_ = 0;
  QueueEntry front_;
};

}  // namespace Toveld
