#include "collections/documents/Document2.h"

#include <algorithm>
#include <cstring>

#include "index/inversion/DocumentWriter.h"

namespace Toveld {

namespace {
// The data of every word when the data length is 0.
const uint8_t kNoData[1] = {0};
}  // namespace

Document2::Document2() : wordSet_(100) {}

int32_t Document2::SetDataLength(int32_t length) {
  // A word's record must keep the length it was made with: readers take
  // GetDataLength() bytes from every record.
  if (length >= 0 && words_.empty()) dataLength_ = length;
  return dataLength_;
}

void Document2::AddWord(const WChar* word, const void* data) {
  const WChar* text = StoreText(word ? WStringView(word) : WStringView());
  words_.push_back(Word{text, StoreData(data)});
}

const WChar* Document2::StoreText(WStringView word) {
  if (auto found = wordSet_.find(word); found != wordSet_.end()) return found->data();
  const int32_t units = static_cast<int32_t>(word.size()) + 1;
  WChar* place;
  if (units > kTextBlockUnits) {
    // Too long for a shared block: a block of its own, leaving the current
    // block to the next short words.
    textBlocks_.push_back(std::make_unique<WChar[]>(units));
    place = textBlocks_.back().get();
  } else {
    if (units > textFree_) {
      textBlocks_.push_back(std::make_unique<WChar[]>(kTextBlockUnits));
      textBlock_ = textBlocks_.back().get();
      textFree_ = kTextBlockUnits;
    }
    place = textBlock_ + (kTextBlockUnits - textFree_);
    textFree_ -= units;
  }
  std::copy_n(word.data(), word.size(), place);
  place[word.size()] = 0;
  wordSet_.insert(WStringView(place, word.size()));
  return place;
}

const uint8_t* Document2::StoreData(const void* data) {
  if (dataLength_ == 0) return kNoData;
  if (recordsFree_ == 0) {
    dataBlocks_.push_back(std::make_unique<uint8_t[]>(static_cast<size_t>(dataLength_) * kRecordsPerDataBlock));
    dataBlock_ = dataBlocks_.back().get();
    recordsFree_ = kRecordsPerDataBlock;
  }
  uint8_t* record = dataBlock_ + static_cast<size_t>(kRecordsPerDataBlock - recordsFree_) * dataLength_;
  --recordsFree_;
  if (data) {
    std::memcpy(record, data, dataLength_);
  } else {
    std::memset(record, 0, dataLength_);
  }
  return record;
}

void Document2::GetWord(int32_t index, const WChar** word, const uint8_t** data) {
  if (index < 0 || index >= GetNumberOfWords()) {
    *word = u"";
    *data = nullptr;
    return;
  }
  *word = words_[index].text;
  *data = words_[index].data;
}

void Document2::IndexDocument(Ref<Directory> directory, const WString& name, const IndexSettings* settings) {
  DocumentWriter writer(*this, *this, *settings);
  writer.Write(*directory, name);
}

}  // namespace Toveld
