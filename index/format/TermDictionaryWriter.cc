/*
 * Turns a sorted run of terms into two front-coded files, a full dictionary and a sparse index
 * over it. AddTerm encodes the term into a reused buffer, checks it against the dictionary's last
 * entry, copies that last entry to the index when the interval is reached, then writes the new
 * one. Each file keeps its own previous entry, so index differences run from index entry to index
 * entry. The leading counts stay 0 until Close.
 */
#include "index/format/TermDictionaryWriter.h"

#include <algorithm>

#include "index/format/SegmentFileNames.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {

// One of the two files: its stream, its entry count and the previous entry,
// the base of the next entry's prefix and differences.
class TermDictionaryWriter::TermFile {
 public:
  TermFile(Directory& directory, const WString& name, bool isIndex)
      : file_(directory.OpenFile(name, false)), out_(MakeRef<OutputStream>(file_, 1024)), isIndex_(isIndex) {
    previous_.reserve(kMaxTermKeyBytes);
    out_->WriteInt(0);
  }

  int32_t Count() const { return count_; }
  const std::string& Previous() const { return previous_; }
  const TermInfo& PreviousInfo() const { return previousInfo_; }
  uint64_t Position() const { return out_->Position(); }

  // Raises 24 or 25 when the offsets do not grow.
  void Check(const std::string& key, const TermInfo& info) const {
    // Offset 0 is exempt, so a first entry at 0 passes although it is not above the initial 0.
    if (info.prxOffset <= previousInfo_.prxOffset && info.prxOffset != 0)
      throw ServerRuntimeError(kErrorTermPositionsOutOfOrder, UTF8ToWide(previous_), UTF8ToWide(key));
    if (info.frqOffset <= previousInfo_.frqOffset && info.frqOffset != 0)
      throw ServerRuntimeError(kErrorTermFrequenciesOutOfOrder, UTF8ToWide(previous_), UTF8ToWide(key));
  }

  // Writes one entry; `id1Offset` is used by the index only.
  void Write(const std::string& key, const TermInfo& info, uint64_t id1Offset) {
    Check(key, info);
    // Bytes are compared, not characters, so the shared prefix may end inside a UTF-8 sequence: C3
    // A8 after C3 A9 gives prefix 1, suffix 1.
    const size_t limit = std::min(previous_.size(), key.size());
    size_t prefix = 0;
    while (prefix < limit && previous_[prefix] == key[prefix]) ++prefix;
    out_->WriteVInt(static_cast<uint32_t>(prefix));
    out_->WriteVInt(static_cast<uint32_t>(key.size() - prefix));
    out_->WriteBytes(key.data() + prefix, key.size() - prefix);
    out_->WriteVInt(static_cast<uint32_t>(info.docFreq));
    out_->WriteVLong(info.frqOffset - previousInfo_.frqOffset);
    out_->WriteVLong(info.prxOffset - previousInfo_.prxOffset);
    if (isIndex_) {
      out_->WriteVLong(id1Offset - lastId1Offset_);
      lastId1Offset_ = id1Offset;
    }
    previous_.assign(key);
    previousInfo_ = info;
    ++count_;
  }

  // Terminator, then the count at offset 0, then the data made durable.
  void Close() {
    out_->WriteVInt(0xFFFFFFFFu);
    // The placeholder count may still sit in the stream's buffer; flushed after the write below,
    // it would replace the real count with 0.
    out_->Flush();
    const uint32_t count = static_cast<uint32_t>(count_);
    const uint8_t bytes[4] = {static_cast<uint8_t>(count >> 24), static_cast<uint8_t>(count >> 16),
                              static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
    file_->Write(bytes, sizeof bytes, 0);
    out_->Close();
  }

 private:
  Ref<Toveld::File> file_;
  Ref<OutputStream> out_;
  bool isIndex_;
  int32_t count_ = 0;
  uint64_t lastId1Offset_ = 0;
  std::string previous_;
  TermInfo previousInfo_;
};

TermDictionaryWriter::TermDictionaryWriter(Directory& directory, const WString& segmentName) {
  index_ = std::make_unique<TermFile>(directory, SegmentFileName(segmentName, kTermIndexExtension), true);
  dictionary_ = std::make_unique<TermFile>(directory, SegmentFileName(segmentName, kTermDictionaryExtension), false);
  key_.reserve(kMaxTermKeyBytes);
}

TermDictionaryWriter::~TermDictionaryWriter() = default;

// At least 1, because AddTerm divides by it.
void TermDictionaryWriter::SetIndexInterval(int32_t interval) { interval_ = std::max(interval, 1); }

void TermDictionaryWriter::AddTerm(WStringView term, const TermInfo& info) {
  key_.clear();
  WideToUtf8(term, key_);
  // Checked before the index is touched: a term rejected only in the dictionary's Write could
  // leave an index entry behind.
  dictionary_->Check(key_, info);
  const int32_t count = dictionary_->Count();
  // The index goes first, while Previous() and Position() still give the last entry and the offset
  // where the new one begins.
  if (count > 0 && count % interval_ == 0)
    index_->Write(dictionary_->Previous(), dictionary_->PreviousInfo(), dictionary_->Position());
  dictionary_->Write(key_, info, 0);
}

void TermDictionaryWriter::Close() {
  dictionary_->Close();
  index_->Close();
}

}  // namespace Toveld
