/*
 * Keeps web replies on disk from one crawl to the next as a pair of files: records one after
 * another, and fixed-size index entries that point into them. Lookups go to the previous pair and
 * appends to a temporary new pair, so a reply appended during a crawl is not found until a later
 * object opens the finished files. Close must come last: it ends the streams, sorts the new index
 * and either puts the new pair in place or deletes it. Find's binary search rests on that sort.
 */
#include "crawlers/web/PageCache.h"

#include <algorithm>
#include <utility>

#include "index/format/LittleEndian.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Fingerprint.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

constexpr WStringView kRecordsSuffix = u".crawl.cache";
constexpr WStringView kIndexSuffix = u".crawl.cache.idx";
constexpr WStringView kTemporarySuffix = u".tmp";
constexpr int32_t kStreamBuffer = 1024;

// An array of bytes has no alignment need, so a mapped file can be viewed as entries directly.
// Bytes 0 to 7 hold the fingerprint, bytes 8 to 15 the record's offset.
struct IndexEntry {
  uint8_t bytes[PageCache::kIndexEntrySize];
};

uint64_t FingerprintOf(const IndexEntry& entry) { return GetLE64(entry.bytes); }

void WriteByteString(OutputStream& out, const char* bytes, size_t count) {
  out.WriteVInt(static_cast<uint32_t>(count));
  out.WriteBytes(bytes, count);
}

// A count read from a record, checked against the bytes left, so that a
// damaged record raises instead of asking for gigabytes.
size_t ReadCount(InputStream& in) {
  const uint32_t count = in.ReadVInt();
  if (count > in.Remaining()) throw ServerRuntimeError(kErrorCorruptFile, in.FileName());
  return count;
}

}  // namespace

void SortCacheIndex(uint8_t* entries, size_t count) {
  auto* first = reinterpret_cast<IndexEntry*>(entries);
  std::sort(first, first + count,
            [](const IndexEntry& a, const IndexEntry& b) { return FingerprintOf(a) < FingerprintOf(b); });
}

PageCache::PageCache(Ref<Directory> directory, const WString& name)
    : directory_(std::move(directory)), name_(name) {
  newIndex_ = directory_->CreateOutput(name_ + WString(kIndexSuffix) + WString(kTemporarySuffix), kStreamBuffer);
  newRecords_ = directory_->CreateOutput(name_ + WString(kRecordsSuffix) + WString(kTemporarySuffix), kStreamBuffer);
  OpenPrevious();
}

void PageCache::OpenPrevious() {
  const WString indexName = name_ + WString(kIndexSuffix);
  try {
    if (!directory_->FileExists(indexName)) return;
    // The division drops a tail shorter than an entry: a length of 40 gives 2 entries.
    const size_t count = directory_->FileLength(indexName) / kIndexEntrySize;
    if (count == 0) return;
    Ref<MappedFile> index = directory_->OpenMappedFile(indexName, true);
    // The index and the count are stored only after the records have opened, so a failure leaves
    // previousCount_ at 0 and Find returns before it touches either file.
    previousRecords_ = directory_->OpenInput(name_ + WString(kRecordsSuffix), kStreamBuffer);
    previousIndex_ = std::move(index);
    previousCount_ = count;
  } catch (const ServerRuntimeError&) {
    // No readable previous cache: nothing to look up.
    previousRecords_ = nullptr;
  }
}

bool PageCache::Find(const std::string& url, HttpReply& reply) {
  if (previousCount_ == 0) return false;
  const uint64_t fingerprint = Fingerprint64OfCString(url.c_str());
  const auto* first = reinterpret_cast<const IndexEntry*>(previousIndex_->Data());
  const IndexEntry* found =
      std::lower_bound(first, first + previousCount_, fingerprint,
                       [](const IndexEntry& entry, uint64_t key) { return FingerprintOf(entry) < key; });
  if (found == first + previousCount_ || FingerprintOf(*found) != fingerprint) return false;

  InputStream& in = *previousRecords_;
  in.Seek(GetLE64(found->bytes + 8));
  // Read into a local first, so that a record that raises halfway leaves the caller's reply
  // untouched. The fields must be read in the order Append writes them; the two failure fields are
  // not stored and come back as their defaults.
  HttpReply read;
  read.status = static_cast<int32_t>(in.ReadVInt());
  read.contentType.resize(ReadCount(in));
  in.ReadBytes(read.contentType.data(), read.contentType.size());
  read.fileTime = static_cast<int32_t>(in.ReadVInt());
  read.headerSize = static_cast<int32_t>(in.ReadVInt());
  read.location.resize(ReadCount(in));
  in.ReadBytes(read.location.data(), read.location.size());
  read.bytes.resize(ReadCount(in));
  in.ReadBytes(read.bytes.data(), read.bytes.size());
  reply = std::move(read);
  return true;
}

void PageCache::Append(const std::string& url, const HttpReply& reply) {
  WriteLE64(*newIndex_, Fingerprint64OfCString(url.c_str()));
  // The position is taken before the record's first byte goes out, so it is where the record
  // starts.
  WriteLE64(*newIndex_, newRecords_->Position());
  OutputStream& out = *newRecords_;
  out.WriteVInt(static_cast<uint32_t>(reply.status));
  WriteByteString(out, reply.contentType.data(), reply.contentType.size());
  out.WriteVInt(static_cast<uint32_t>(reply.fileTime));
  out.WriteVInt(static_cast<uint32_t>(reply.headerSize));
  WriteByteString(out, reply.location.data(), reply.location.size());
  WriteByteString(out, reply.bytes.data(), reply.bytes.size());
}

bool PageCache::Close(bool replace) {
  previousRecords_ = nullptr;
  previousIndex_ = nullptr;
  previousCount_ = 0;
  bool replaced = false;
  try {
    // Moved into locals, the streams are released when the block ends, by an exception too. Both
    // are closed before ReplacePrevious, which takes the entry count from the file's length.
    Ref<OutputStream> index = std::move(newIndex_);
    Ref<OutputStream> records = std::move(newRecords_);
    if (index) index->Close();
    if (records) records->Close();
    replaced = replace && ReplacePrevious();
  } catch (const ServerRuntimeError&) {
    replaced = false;
  }
  if (!replaced) DeleteTemporaries();
  return replaced;
}

bool PageCache::ReplacePrevious() {
  const WString indexName = name_ + WString(kIndexSuffix);
  const WString recordsName = name_ + WString(kRecordsSuffix);
  const WString indexTemporary = indexName + WString(kTemporarySuffix);
  const size_t count = directory_->FileLength(indexTemporary) / kIndexEntrySize;
  if (count > 1) {
    // The entries were written in fetch order. The mapping's reference ends with this block,
    // before the pair is replaced.
    Ref<MappedFile> entries = directory_->OpenMappedFile(indexTemporary, false);
    SortCacheIndex(entries->Data(), count);
  }
  return directory_->ReplacePairDurably(recordsName + WString(kTemporarySuffix), recordsName, indexTemporary,
                                        indexName);
}

void PageCache::DeleteTemporaries() {
  directory_->DeleteFile(name_ + WString(kIndexSuffix) + WString(kTemporarySuffix));
  directory_->DeleteFile(name_ + WString(kRecordsSuffix) + WString(kTemporarySuffix));
}

}  // namespace Toveld
