// DocumentWriter: turns one document into a one-document segment.
//
// The first half is the inversion: the document becomes a list of term
// occurrences (term, position, sentence number, kind, extra data) and, for
// a text document, a list of the body's sentence ranges. Order of work:
//   1. the "__title" attribute, at positions from 0, sentence 1;
//   2. the body text (or the words of a word-list document), positions
//      going on after the title, sentences from 2;
//   3. (Write) the stored words (StoredWordsBuilder), then the attribute
//      terms and the term of the document's language, then the segment
//      files (OneDocumentSegmentWriter), during which the dimension terms
//      are added.
// Positions advance by one per token, whatever its number of variants; a
// stop word takes no position when noise words are not indexed.
//
// A writer is made, used and destroyed by one index job for one document;
// it shares only the read-only language processors and the collection's
// attribute registry (which locks itself).
//
// REQUIRES: a LanguageProcessorTable exists while a writer is used.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "index/DocumentInterfaces.h"
#include "index/IndexSettings.h"
#include "index/InternalDocumentBase.h"
#include "index/inversion/TermOccurrence.h"
#include "index/inversion/TermTable.h"
#include "index/analysis/LanguageProcessing.h"
#include "runtime/Directory.h"

namespace Toveld {

class DocumentWriter {
 public:
  // Sentence numbers and title lengths are 16-bit in the segment.
  static constexpr int32_t kMaxRecordedCount = 32767;

  // Units [first, last] of the body text, white space trimmed at both ends;
  // first > last when nothing was left.
  struct SentenceRange {
    int32_t first;
    int32_t last;
  };
  // A field start or end: the field's (lower-cased) name and the offset.
  struct FieldMark {
    WStringView name;
    int32_t offset;
  };
  // What the writer reads of the collection's settings, read once: the
  // collection may change them while the writer runs.
  struct Settings {
    explicit Settings(const IndexSettings& settings);
    bool wantRelatedWords;
    int32_t extraDataSize;  // never negative
    bool indexNoiseWords;
    bool usesSentences;
    bool allowDuplicateDocuments;
    AttributeAndFieldManager* attributes;  // may be null: no definitions
    SystemServices* system;  // the clock of the insertion time
  };

  // Inverts the title and the body of a text document. `internal` is the
  // same document's engine face.
  DocumentWriter(IDocument& document, InternalDocumentBase& internal, const IndexSettings& settings);
  // Inverts the title and the words of a word-list document.
  DocumentWriter(IDocument2& document, InternalDocumentBase& internal, const IndexSettings& settings);
  DocumentWriter(const DocumentWriter&) = delete;
  DocumentWriter& operator=(const DocumentWriter&) = delete;

  // Writes the one-document segment `name` into `directory`: the stored
  // words (".drs"), then the attribute terms, then every other file, adding
  // the dimension terms on the way. Raises 57 (count, limit) when the
  // collection has more than 128 sortable attributes and 58 (count, limit)
  // for more than 32 dimensions, before anything is written; otherwise the
  // ServerRuntimeError of a failing directory or stream, leaving the files
  // written so far in the directory.
  void Write(Directory& directory, const WString& name);

  // Appends an occurrence of `prefix` + `text` (cut to kMaxTermLength
  // units) with the current sentence number.
  void AddOccurrence(WStringView prefix, WStringView text, int32_t position, uint16_t kind,
                     const uint8_t* extraData);
  // Cuts `text` into tokens with the processor of `language` and adds every
  // variant of every token (prefixed, with `kindBits` added to its kind) at
  // the current position, with the field markers of `starts` and `ends`
  // (each sorted by offset). Unless `withoutSentences`, records a sentence
  // range at each sentence break and advances the sentence number; a
  // sentence still open when the text ends is recorded up to its end.
  void InvertText(const WChar* text, WStringView prefix, uint16_t kindBits, std::span<const FieldMark> starts,
                  std::span<const FieldMark> ends, int32_t language, bool withoutSentences);
  // Adds the terms of the indexed attributes of the document (sentence 1,
  // positions from 0) and the " .a.__topiclevel..." terms (sentence 1 when
  // the attribute is indexed, else 0).
  // Attributes without a definition add nothing.
  void AddAttributeTerms();
  // Adds the term of the document's language (LanguageTerm, sentence 0,
  // position 0).
  void AddLanguageTerm();
  // Puts the occurrences in postings order (OccurrenceSort.h), once every
  // term has been added.
  void SortForPostings();

  const std::vector<TermOccurrence>& occurrences() const { return occurrences_; }
  const std::vector<SentenceRange>& sentenceRanges() const { return sentences_; }
  // The body of a text document, which the sentence ranges index (null for
  // a word list).
  const WChar* bodyText() const { return text_; }
  // Positions the title took.
  int32_t titleLength() const { return titleLength_; }
  // The sentence number reached after the body (2 for a document without
  // body sentences).
  int32_t sentenceLimit() const { return sentenceLimit_; }
  // B: the body's sentences plus one for the title, at most 32767.
  int32_t RecordedSentenceCount() const;
  // D: the title's positions, at most 32767.
  int32_t RecordedTitleLength() const;

 private:
  // The settings, the title and the sentence numbering shared by both kinds.
  DocumentWriter(IDocumentBase& document, InternalDocumentBase& internal, const IndexSettings& settings);
  void InvertTitle();
  void InvertWords(IDocument2& document);

  // Adds the variants of the token's current token at the current
  // position. True when a stop word ended the token (the position then
  // stays); `added` counts the occurrences added.
  bool AddVariants(const LanguageProcessing::Token& token, WStringView prefix, uint16_t kindBits,
                   const uint8_t* extraData, bool skipEmpty, int32_t& added);
  // Appends the sentence [start, breakPosition) of `text`, trimmed.
  void RecordSentence(const WChar* text, int32_t start, int32_t breakPosition);

  IDocumentBase& document_;
  InternalDocumentBase& internal_;
  // The body of a text document (null for a word list).
  const WChar* text_ = nullptr;
  const Settings settings_;
  int32_t language_;
  int32_t sentence_ = 1;
  int32_t position_ = 0;
  int32_t sentenceLimit_ = 0;
  int32_t titleLength_ = 0;
  TermTable terms_;
  std::vector<SentenceRange> sentences_;
  std::vector<TermOccurrence> occurrences_;
  // Word data shorter than the extra data size, zero-filled to that size.
  std::unique_ptr<uint8_t[]> paddedData_;
};

}  // namespace Toveld
