// Document2: the word-list document: a language, named attributes and a
// list of words, each with the same number of bytes of opaque data.
//
// A list may hold many words, so storage is carved from large blocks: each
// distinct word text is stored once in blocks of 1024 units (a longer word
// gets a block of its own size), and the data records in blocks of 1000
// records. Stored texts and records never move: every pointer GetWord hands
// out stays valid until the document is released.
//
// Its text length is 0 and it has no content fingerprint
// (kNoContentFingerprint, 0): the duplicate checks pass over it.
//
// Ownership: made with `new`, destroyed only through Release. Thread-safety:
// none; one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "collections/documents/DocumentBase.h"
#include "runtime/Hash.h"

namespace Toveld {

class Document2 final : public DocumentBase<IDocument2> {
 public:
  static constexpr int32_t kTextBlockUnits = 1024;
  static constexpr int32_t kRecordsPerDataBlock = 1000;

  // Language 0, no attributes, flag false, data length 0, no words.
  Document2();

  uint64_t GetFingerprint() override { return kNoContentFingerprint; }
  int32_t GetTextLength() override { return 0; }

  void AddWord(const WChar* word, const void* data) override;
  int32_t GetDataLength() override { return dataLength_; }
  int32_t SetDataLength(int32_t length) override;
  int32_t GetNumberOfWords() override { return static_cast<int32_t>(words_.size()); }
  void GetWord(int32_t index, const WChar** word, const uint8_t** data) override;

  // Writes this document through the index's document writer. See
  // InternalDocumentBase::IndexDocument.
  void IndexDocument(Ref<Directory> directory, const WString& name, const IndexSettings* settings) override;

 private:
  ~Document2() override = default;

  // The one stored copy of `word`, 0-terminated.
  const WChar* StoreText(WStringView word);
  // A new record holding `dataLength_` bytes of `data` (zeros when null).
  const uint8_t* StoreData(const void* data);

  struct Word {
    const WChar* text;
    const uint8_t* data;
  };

  int32_t dataLength_ = 0;
  std::vector<Word> words_;
  // Views of the stored texts.
  std::unordered_set<WStringView, WideStringHash> wordSet_;

  std::vector<std::unique_ptr<WChar[]>> textBlocks_;
  WChar* textBlock_ = nullptr;  // the block new texts go into
  int32_t textFree_ = 0;        // units still free in it

  std::vector<std::unique_ptr<uint8_t[]>> dataBlocks_;
  uint8_t* dataBlock_ = nullptr;  // the block new records go into
  int32_t recordsFree_ = 0;       // records still free in it
};

}  // namespace Toveld
