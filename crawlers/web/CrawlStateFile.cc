/*
 * Answers lookups in the previous crawl's records without loading them all. A fingerprint is
 * searched for in the mapped index, the entry found gives an offset, and the one shared records
 * stream is moved there to read. Lookups by URL or fingerprint and the closing sweep set the same
 * visited bits, so the sweep passes over what a lookup took. A count of 0 stands for no state and
 * makes the lookups return early.
 */
#include "crawlers/web/CrawlStateFile.h"

#include <limits>
#include <utility>

#include "crawlers/urls/UrlNormalization.h"
#include "crawlers/web/CrawlStateFiles.h"
#include "index/format/LittleEndian.h"
#include "index/partition/InterpolationSearch.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

constexpr int32_t kStreamBuffer = 1024;

void LogUnusable(const WString& indexName, std::string_view reason) {
  OutputToLog(1, "The previous crawl state %ls is not used: %s; every page is new to this crawl", indexName, reason);
}

}  // namespace

CrawlStateFile::CrawlStateFile(Ref<Directory> directory, const WString& name) {
  const WString indexName = name + WString(kCrawlIndexSuffix);
  try {
    Open(*directory, name);
  } catch (const ServerRuntimeError& e) {
    OutputToLog(1, "The previous crawl state %ls is not used: %ls; every page is new to this crawl", indexName,
                e.message);
    // Open may have set the index and count before it raised; a count of 0 makes later lookups
    // find nothing.
    Close();
  }
}

void CrawlStateFile::Open(Directory& directory, const WString& name) {
  const WString indexName = name + WString(kCrawlIndexSuffix);
  if (!directory.FileExists(indexName)) return;
  const uint64_t length = directory.FileLength(indexName);
  if (length % kIndexEntrySize != 0) return LogUnusable(indexName, "its index is cut short");
  const uint64_t count = length / kIndexEntrySize;
  if (count == 0) return;
  if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    return LogUnusable(indexName, "its index holds too many entries");
  }
  Ref<MappedFile> index = directory.OpenMappedFile(indexName, true);
  Ref<InputStream> records = directory.OpenInput(name + WString(kCrawlRecordsSuffix), kStreamBuffer);
  // The offset check below reads through index_ and count_, so they are set first; records_
  // follows once every offset has passed.
  index_ = std::move(index);
  count_ = static_cast<int32_t>(count);
  // Every offset must name a record in the file: a later read seeks there.
  for (int32_t i = 0; i < count_; ++i) {
    if (OffsetAt(i) >= records->Length()) {
      Close();
      return LogUnusable(indexName, "its index names records beyond the end of the records");
    }
  }
  records_ = std::move(records);
  visited_.assign(static_cast<size_t>(count_), false);
}

void CrawlStateFile::Close() {
  index_ = nullptr;
  records_ = nullptr;
  count_ = 0;
  visited_.clear();
  nextUnvisited_ = 0;
}

uint64_t CrawlStateFile::FingerprintAt(int32_t index) const {
  return GetLE64(index_->Data() + static_cast<size_t>(index) * kIndexEntrySize);
}

uint64_t CrawlStateFile::OffsetAt(int32_t index) const {
  // For entry 3 this reads bytes 56 to 63: 3 * 16 is 48, and the fingerprint takes the first 8.
  return GetLE64(index_->Data() + static_cast<size_t>(index) * kIndexEntrySize + 8);
}

int32_t CrawlStateFile::Find(uint64_t fingerprint) const {
  if (count_ == 0) return -1;
  // The search may land on a smaller fingerprint, so only an equal one counts as found.
  const int32_t at = FindLastNotAbove([this](int32_t i) { return FingerprintAt(i); }, 0, count_ - 1, fingerprint);
  return FingerprintAt(at) == fingerprint ? at : -1;
}

bool CrawlStateFile::GetEntry(CrawlRecord& record, uint64_t fingerprint) {
  if (count_ == 0) return false;
  const int32_t index = Find(fingerprint);
  if (index < 0) {
    OutputToLog(3, "FP %I64d not found", fingerprint);
    return false;
  }
  ReadEntry(index, record);
  return true;
}

bool CrawlStateFile::FindPage(const std::string& url, CrawlRecord& record) {
  if (count_ == 0) return false;
  std::string page = url;
  NormalizeUrl(page);
  const uint64_t keys[] = {UrlFingerprint(page), CaseFoldedUrlFingerprint(page)};
  // A URL without capitals has one key for both.
  const size_t tries = keys[0] == keys[1] ? 1 : 2;
  for (size_t i = 0; i < tries; ++i) {
    const int32_t index = Find(keys[i]);
    if (index < 0 || visited_[static_cast<size_t>(index)]) continue;
    CrawlRecord found;
    records_->Seek(OffsetAt(index));
    ReadCrawlRecord(*records_, found);
    std::string named = found.url;
    NormalizeUrl(named);
    // URLs that differ only in case share a folded key: a lookup of /docs can land on the record
    // of /Docs, which then stays unvisited for its own URL or the sweep.
    if (named != page) continue;
    visited_[static_cast<size_t>(index)] = true;
    // The record is replaced whole, so the caller's flag is carried over.
    found.queued = record.queued;
    record = std::move(found);
    return true;
  }
  return false;
}

bool CrawlStateFile::NextUnvisited(CrawlRecord& record) {
  while (nextUnvisited_ < count_) {
    const int32_t index = nextUnvisited_++;
    if (visited_[static_cast<size_t>(index)]) continue;
    ReadEntry(index, record);
    record.queued = false;
    return true;
  }
  return false;
}

void CrawlStateFile::ReadEntry(int32_t index, CrawlRecord& record) {
  // Set before the read, so that NextUnvisited does not offer a record again after its read
  // raised.
  visited_[static_cast<size_t>(index)] = true;
  records_->Seek(OffsetAt(index));
  ReadCrawlRecord(*records_, record);
}

}  // namespace Toveld
