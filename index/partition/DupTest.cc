#include "index/partition/DupTest.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "index/partition/InterpolationSearch.h"
#include "index/format/LittleEndian.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/OutputStream.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

constexpr uint32_t kRecordSize = 16;
constexpr uint32_t kIndexEntrySize = 8;
// Every tenth record has an index entry.
constexpr int32_t kBlockSize = 10;
constexpr size_t kMaxPending = 5;

struct Record {
  uint64_t key;
  uint64_t value;
};

// The first record number in [from, to) whose key is above `key` (to when
// none is): records in view are sorted by key.
int32_t CountNotAbove(const uint8_t* records, int32_t from, int32_t to, uint64_t key) {
  while (from < to) {
    const int32_t middle = from + (to - from) / 2;
    if (GetLE64(records + static_cast<size_t>(middle) * kRecordSize) <= key) {
      from = middle + 1;
    } else {
      to = middle;
    }
  }
  return from;
}

}  // namespace

DupTest::DupTest(Ref<Directory> directory, const WString& name)
    : directory_(std::move(directory)), recordName_(name + u".dup"), indexName_(name + u".dup.idx") {
  pending_.reserve(100);
}

DupTest::~DupTest() {
  ReleaseViews();
  try {
    directory_->DeleteFile(recordName_);
    directory_->DeleteFile(indexName_);
  } catch (...) {
    // The files of a crawl that is over are not worth an error.
  }
}

DupTest::Result DupTest::Test(uint64_t key, uint64_t value) {
  if (const auto it = pending_.find(key); it != pending_.end()) return {true, it->second};
  uint64_t stored = 0;
  if (FindOnDisk(key, stored)) return {true, stored};
  pending_.emplace(key, value);
  if (pending_.size() > kMaxPending) MergeToDisk();
  return {};
}

bool DupTest::FindOnDisk(uint64_t key, uint64_t& value) const {
  if (indexCount_ == 0 || recordCount_ == 0) return false;
  const uint8_t* index = indexView_;
  const uint8_t* records = recordView_;
  const int32_t block = FindLastNotAbove(
      [index](int32_t i) { return GetLE64(index + static_cast<size_t>(i) * kIndexEntrySize); }, 0,
      indexCount_ - 1, key);
  const int64_t first = static_cast<int64_t>(block) * kBlockSize;
  if (first >= recordCount_) return false;
  const int32_t last = static_cast<int32_t>(std::min<int64_t>(first + kBlockSize - 1, recordCount_ - 1));
  const auto keyAt = [records](int32_t i) { return GetLE64(records + static_cast<size_t>(i) * kRecordSize); };
  const int32_t at = FindLastNotAbove(keyAt, static_cast<int32_t>(first), last, key);
  if (keyAt(at) != key) return false;
  value = GetLE64(records + static_cast<size_t>(at) * kRecordSize + 8);
  return true;
}

void DupTest::MergeToDisk() {
  if (pending_.empty()) return;
  std::vector<Record> added;
  added.reserve(pending_.size());
  for (const auto& [key, value] : pending_) added.push_back({key, value});
  std::sort(added.begin(), added.end(), [](const Record& a, const Record& b) { return a.key < b.key; });

  const WString recordTemp = recordName_ + u".tmp";
  const WString indexTemp = indexName_ + u".tmp";
  {
    Ref<OutputStream> records = directory_->CreateOutput(recordTemp);
    Ref<OutputStream> index = directory_->CreateOutput(indexTemp);
    int64_t written = 0;
    // Runs of records in view go out as one write each; the index takes the
    // key of every record whose new number is a multiple of 10.
    const auto copyOld = [&](int32_t from, int32_t to) {
      if (from == to) return;
      const uint8_t* first = recordView_ + static_cast<size_t>(from) * kRecordSize;
      records->WriteBytes(first, static_cast<size_t>(to - from) * kRecordSize);
      int64_t next = (written + kBlockSize - 1) / kBlockSize * kBlockSize;
      for (; next < written + (to - from); next += kBlockSize) {
        WriteLE64(*index, GetLE64(first + static_cast<size_t>(next - written) * kRecordSize));
      }
      written += to - from;
    };
    int32_t old = 0;
    for (const Record& record : added) {
      // A record in view goes first when the keys are equal.
      const int32_t upTo = CountNotAbove(recordView_, old, recordCount_, record.key);
      copyOld(old, upTo);
      old = upTo;
      WriteLE64(*records, record.key);
      WriteLE64(*records, record.value);
      if (written % kBlockSize == 0) WriteLE64(*index, record.key);
      ++written;
    }
    copyOld(old, recordCount_);
    records->Close();
    index->Close();
  }
  ReleaseViews();
  if (!directory_->ReplacePairDurably(recordTemp, recordName_, indexTemp, indexName_)) {
    // The files in view may be gone; map what is there again.
    Load();
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot replace the file %ls by %ls", recordName_, recordTemp));
  }
  pending_.clear();
  Load();
}

void DupTest::Load() {
  indexCount_ = 0;
  recordCount_ = 0;
  try {
    mappedRecords_ = directory_->OpenMappedFile(recordName_, true);
    mappedIndex_ = directory_->OpenMappedFile(indexName_, true);
    const uint64_t indexLength = directory_->FileLength(indexName_);
    const uint64_t recordLength = directory_->FileLength(recordName_);
    indexView_ = mappedIndex_->Data();
    recordView_ = mappedRecords_->Data();
    indexCount_ = static_cast<int32_t>(indexLength / kIndexEntrySize);
    recordCount_ = static_cast<int32_t>(recordLength / kRecordSize);
  } catch (...) {
    // Keys on disk are then not found and are added again as new.
  }
}

void DupTest::ReleaseViews() {
  indexCount_ = 0;
  recordCount_ = 0;
  indexView_ = nullptr;
  recordView_ = nullptr;
  mappedRecords_ = nullptr;
  mappedIndex_ = nullptr;
}

}  // namespace Toveld
