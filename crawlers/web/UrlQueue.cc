/*
 * Queues crawl entries in a decoded front entry, a write block and a read block, with full blocks
 * parked in a temporary file. Push encodes into the write block and spills it when the next entry
 * does not fit; Pop decodes the next entry from the read block into the front, and gets another
 * block once it meets the 0 mark. The lists of file offsets change only after the transfer they
 * depend on has succeeded, so a failed transfer can be tried again by the next call.
 */
#include "crawlers/web/UrlQueue.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "index/format/LittleEndian.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

constexpr WStringView kQueueFileName = u"URLQueue.tmp";
constexpr uint8_t kEntryMark = 1;
constexpr size_t kKnownPageSize = 1 + 4 + 8;
constexpr size_t kNewPageFixedSize = 1 + 4 + 2 + 4;

size_t EncodedSize(const QueueEntry& entry) {
  return entry.kind == QueueEntry::kKnownPage ? kKnownPageSize : kNewPageFixedSize + entry.url.size();
}

}  // namespace

UrlQueue::UrlQueue(const Ref<Directory>& workingFolder) : folder_(workingFolder) {
  const WString name(kQueueFileName);
  file_ = folder_->OpenFile(name, false);
  // A file-system file that could not be created only fails at its first
  // transfer; asking for its length brings that forward to here.
  try {
    file_->Length();
  } catch (const ServerRuntimeError&) {
    file_ = nullptr;
    throw ServerRuntimeError(kErrorOpenOrCreateFile, FilePath());
  }
}

UrlQueue::~UrlQueue() {
  file_ = nullptr;
  folder_->DeleteFile(WString(kQueueFileName));
}

WString UrlQueue::FilePath() const { return FolderPathOf(*folder_) + WString(kQueueFileName); }

void UrlQueue::Push(const QueueEntry& entry) {
  if (count_ == 0) {
    front_ = entry;
    count_ = 1;
    return;
  }
  const size_t size = EncodedSize(entry);
  // The comparison keeps one byte free for the 0 mark. At write position 9,980 a known page of 13
  // bytes ends at 9,993 and fits, while a new page with a 9-byte URL takes 20 bytes, would end at
  // 10,000 and forces a spill.
  if (writePosition_ + size >= kBlockSize) {
    // Tested before Spill, so that an entry too long for a block does not push out a half-filled
    // one.
    if (size >= kBlockSize) return;
    Spill();
  }
  uint8_t* at = writeBlock_ + writePosition_;
  *at++ = kEntryMark;
  PutLE32(at, static_cast<uint32_t>(entry.kind));
  at += 4;
  if (entry.kind == QueueEntry::kKnownPage) {
    PutLE64(at, entry.fingerprint);
    at += 8;
  } else {
    at[0] = static_cast<uint8_t>(entry.url.size());
    at[1] = static_cast<uint8_t>(entry.url.size() >> 8);
    at += 2;
    std::memcpy(at, entry.url.data(), entry.url.size());
    at += entry.url.size();
    PutLE32(at, static_cast<uint32_t>(entry.hops));
  }
  writePosition_ += size;
  ++count_;
}

void UrlQueue::Spill() {
  writeBlock_[writePosition_] = 0;
  const uint64_t offset = free_.empty() ? fileLength_ : free_.front();
  file_->Write(writeBlock_, kBlockSize, offset);
  if (free_.empty()) {
    fileLength_ += kBlockSize;
  } else {
    free_.pop_front();
  }
  waiting_.push_back(offset);
  writePosition_ = 0;
}

void UrlQueue::Pop() {
  // The last entry left is the front itself, so the blocks hold nothing more to decode.
  if (count_ <= 1) {
    count_ = 0;
    return;
  }
  if (readBlock_[readPosition_] == 0) NextReadBlock();
  DecodeFront();
  --count_;
}

void UrlQueue::NextReadBlock() {
  if (waiting_.empty()) {
    // Nothing waits in the file, so the write block holds the oldest entries left. The mark ends
    // it for reading, and the used-up read block becomes the new write block.
    writeBlock_[writePosition_] = 0;
    std::swap(writeBlock_, readBlock_);
    writePosition_ = 0;
    readPosition_ = 0;
    return;
  }
  const uint64_t offset = waiting_.front();
  // Until the whole block is in, the read block counts as used up.
  readPosition_ = 0;
  try {
    file_->Read(readBlock_, kBlockSize, offset);
  } catch (...) {
    readBlock_[0] = 0;
    throw;
  }
  waiting_.pop_front();
  free_.push_back(offset);
}

void UrlQueue::DecodeFront() {
  const uint8_t* block = readBlock_;
  size_t at = readPosition_;
  // What was read back must be entries of this queue's making.
  const auto need = [&](size_t bytes) {
    if (at + bytes > kBlockSize) throw ServerRuntimeError(kErrorCorruptFile, FilePath());
  };
  // Eleven bytes is the least an entry of either kind takes: a new page with an empty URL.
  need(kNewPageFixedSize);
  if (block[at] != kEntryMark) throw ServerRuntimeError(kErrorCorruptFile, FilePath());
  QueueEntry entry;
  entry.kind = static_cast<int32_t>(GetLE32(block + at + 1));
  at += 5;
  if (entry.kind == QueueEntry::kKnownPage) {
    need(8);
    entry.fingerprint = GetLE64(block + at);
    at += 8;
  } else {
    const size_t length = block[at] | (static_cast<size_t>(block[at + 1]) << 8);
    at += 2;
    need(length + 4);
    entry.url.assign(reinterpret_cast<const char*>(block + at), length);
    at += length;
    entry.hops = static_cast<int32_t>(GetLE32(block + at));
    at += 4;
  }
  // Only an entry decoded to its end reaches front_, and the read position moves with it.
  front_ = std::move(entry);
  readPosition_ = at;
}

}  // namespace Toveld
