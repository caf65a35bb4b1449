/*
 * Inverts a document into one list of term occurrences while the writer is constructed, and turns
 * that list into segment files in Write. The title comes first, then the body or the words, with
 * position_ and sentence_ running on from one to the next. Tokens pass through AddVariants to
 * AddOccurrence, which interns the term and stamps it with the current sentence_. Write later
 * appends attribute and language terms, which reset both counters, so the title length and
 * sentence limit are saved during construction.
 */
#include "index/inversion/DocumentWriter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "index/ReservedTerms.h"
#include "index/analysis/LanguageProcessingLatinBased.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "index/inversion/OccurrenceSort.h"
#include "index/inversion/OneDocumentSegmentWriter.h"
#include "index/inversion/StoredWordsBuilder.h"

namespace Toveld {

namespace {

constexpr WStringView kNoPrefix;

// The kind of a variant before the caller's bits: the token as written is
// a word written so; word forms are words; stems and wildcards neither.
uint16_t VariantKind(const LanguageProcessing::Token::Variant& variant) {
  uint16_t kind = 0;
  if (variant.type == LanguageProcessing::kAsWritten) {
    kind = kOccurrenceAsWritten | kOccurrenceWord;
  } else if (variant.type == LanguageProcessing::kWordForm) {
    kind = kOccurrenceWord;
  }
  if (variant.flags & LanguageProcessing::kLowerCaseFlag) kind |= kOccurrenceLowerCase;
  return kind;
}

// The document's fields as start and end lists, each sorted by offset,
// keeping the document's order for equal offsets.
void CollectFields(IDocument& document, std::vector<DocumentWriter::FieldMark>& starts,
                   std::vector<DocumentWriter::FieldMark>& ends) {
  // Starts and ends are sorted apart because InvertText walks each list with its own cursor.
  // Nested fields 0 to 100 and 10 to 20 give starts 0, 10 and ends 20, 100.
  const int32_t count = document.GetNumberOfFields();
  starts.reserve(count);
  ends.reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    const WChar* name;
    int32_t start;
    int32_t end;
    document.GetField(i, &name, &start, &end);
    starts.push_back({WStringView(name), start});
    ends.push_back({WStringView(name), end});
  }
  auto byOffset = [](const DocumentWriter::FieldMark& a, const DocumentWriter::FieldMark& b) {
    return a.offset < b.offset;
  };
  std::stable_sort(starts.begin(), starts.end(), byOffset);
  std::stable_sort(ends.begin(), ends.end(), byOffset);
}

}  // namespace

// A negative ExtraDataSize becomes 0, so InvertWords can compare and multiply it without a sign
// check.
DocumentWriter::Settings::Settings(const IndexSettings& settings)
    : wantRelatedWords(settings.WantRelatedWords),
      extraDataSize(std::max(settings.ExtraDataSize.load(), 0)),
      indexNoiseWords(settings.IndexNoiseWords),
      usesSentences(settings.UsesSentences),
      allowDuplicateDocuments(settings.AllowDuplicateDocuments),
      attributes(settings.AttributeManager),
      system(settings.System) {}

DocumentWriter::DocumentWriter(IDocumentBase& document, InternalDocumentBase& internal,
                               const IndexSettings& settings)
    : document_(document), internal_(internal), settings_(settings), language_(document.GetLanguage()) {
  sentences_.reserve(50);
}

DocumentWriter::DocumentWriter(IDocument& document, InternalDocumentBase& internal, const IndexSettings& settings)
    : DocumentWriter(static_cast<IDocumentBase&>(document), internal, settings) {
  occurrences_.reserve(250);
  text_ = document.GetText();
  InvertTitle();
  // The body starts at sentence 2 even when the document has no title.
  ++sentence_;
  std::vector<FieldMark> starts;
  std::vector<FieldMark> ends;
  CollectFields(document, starts, ends);
  InvertText(text_, kNoPrefix, 0, starts, ends, language_, false);
  // One past the last body sentence: three sentences take 2, 3 and 4 and leave 5 here.
  sentenceLimit_ = sentence_;
}

DocumentWriter::DocumentWriter(IDocument2& document, InternalDocumentBase& internal, const IndexSettings& settings)
    : DocumentWriter(static_cast<IDocumentBase&>(document), internal, settings) {
  InvertTitle();
  ++sentence_;
  // Taken before the words are inverted, since InvertWords leaves sentence_ alone: every word
  // carries sentence 2.
  sentenceLimit_ = sentence_;
  InvertWords(document);
}

void DocumentWriter::Write(Directory& directory, const WString& name) {
  // What the collection defines is read and checked before anything is
  // written.
  OneDocumentSegmentWriter segment(*this, document_, internal_, settings_);
  // This has to precede the attribute and language terms, which go into the same occurrences_
  // list; here it still holds the title and body only.
  if (settings_.wantRelatedWords) {
    StoredWordsBuilder(occurrences_, RecordedSentenceCount(), *LanguageProcessorTable::Get(language_))
        .Write(directory, name);
  }
  AddAttributeTerms();
  AddLanguageTerm();
  segment.Write(directory, name);
}

void DocumentWriter::InvertTitle() {
  const WChar* title;
  if (document_.GetAttribute(u"__title", &title)) {
    // Without sentences, the title stays in sentence 1 and adds nothing to sentences_, whose
    // ranges index the body text.
    InvertText(title, kNoPrefix, 0, {}, {}, language_, true);
    titleLength_ = position_;
  }
}

// The position is passed in, but the sentence comes from sentence_, so callers set that first. The
// extraData pointer is kept, not the bytes, which must therefore outlive the occurrences.
void DocumentWriter::AddOccurrence(WStringView prefix, WStringView text, int32_t position, uint16_t kind,
                                   const uint8_t* extraData) {
  const TermTable::Interned term = terms_.Intern(prefix, text);
  occurrences_.push_back(TermOccurrence{term.text, term.id, position, sentence_, kind, extraData});
}

bool DocumentWriter::AddVariants(const LanguageProcessing::Token& token, WStringView prefix, uint16_t kindBits,
                                 const uint8_t* extraData, bool skipEmpty, int32_t& added) {
  for (int32_t i = 0; i < token.variantCount; ++i) {
    const LanguageProcessing::Token::Variant& variant = token.variants[i];
    uint16_t kind = VariantKind(variant);
    // With noise words off, the first stop word variant ends the token and the caller keeps its
    // position: in "the cat sat", with "the" dropped, "cat" gets 0 and "sat" 1. Variants added
    // before it stay in the list.
    if (variant.flags & LanguageProcessing::kStopWordFlag) {
      if (!settings_.indexNoiseWords) return true;
      kind |= kOccurrenceStopWord;
    }
    if (skipEmpty && variant.length == 0) continue;
    AddOccurrence(prefix, WStringView(variant.text, variant.length), position_, kind | kindBits, extraData);
    ++added;
  }
  return false;
}

void DocumentWriter::InvertText(const WChar* text, WStringView prefix, uint16_t kindBits,
                                std::span<const FieldMark> starts, std::span<const FieldMark> ends,
                                int32_t language, bool withoutSentences) {
  const LanguageProcessing* processor = LanguageProcessorTable::Get(language);
  Ref<LanguageProcessing::Token> token = processor->BeginTokens(text, -1);
  size_t nextStart = 0;
  size_t nextEnd = 0;
  int32_t sentenceStart = 0;
  // A token has joined the sentence that starts at sentenceStart.
  bool sentenceOpen = false;
  while (processor->NextToken(*token)) {
    // Markers due at or before this token are added ahead of its variants and take its position.
    for (; nextStart < starts.size() && starts[nextStart].offset <= token->startOffset; ++nextStart) {
      AddOccurrence(kFieldStartPrefix, starts[nextStart].name, position_, kOccurrenceFieldMarker, nullptr);
    }
    // An end marker takes the position after the field's last token. In "hello world again", a
    // field from 0 to 11 starts at position 0 and ends at 2, the position of "again", provided no
    // stop word is dropped.
    for (; nextEnd < ends.size() && ends[nextEnd].offset <= token->startOffset; ++nextEnd) {
      AddOccurrence(kFieldEndPrefix, ends[nextEnd].name, position_, kOccurrenceFieldMarker, nullptr);
    }
    int32_t added = 0;
    // All variants of a token share one position, so it advances only after them. A dropped stop
    // word still opens a sentence and can end one.
    if (!AddVariants(*token, prefix, kindBits, nullptr, false, added)) ++position_;
    sentenceOpen = true;
    if (token->sentenceBreak && !withoutSentences) {
      RecordSentence(text, sentenceStart, token->breakPosition);
      ++sentence_;
      // The next sentence begins exactly at the break; RecordSentence trims the white space
      // between them.
      sentenceStart = token->breakPosition;
      sentenceOpen = false;
    }
  }
  // A text may end without a break on its last token (CJK text ending in a
  // '.' or a comma does): its last sentence ends with the text, so that its
  // words and text are kept with the others.
  if (sentenceOpen && !withoutSentences) {
    RecordSentence(text, sentenceStart, static_cast<int32_t>(std::char_traits<WChar>::length(text)));
    ++sentence_;
  }
  // Fields still open end after the last token; fields that start after it
  // have no token to mark.
  for (; nextEnd < ends.size(); ++nextEnd) {
    AddOccurrence(kFieldEndPrefix, ends[nextEnd].name, position_, kOccurrenceFieldMarker, nullptr);
  }
}

// For "Hi. Yes" with a break at 4, the ranges are 0 to 2 and 4 to 6. A blank sentence is stored
// too, as first > last, so that entry k of sentences_ remains sentence k + 2.
void DocumentWriter::RecordSentence(const WChar* text, int32_t start, int32_t breakPosition) {
  int32_t first = start;
  int32_t last = breakPosition - 1;
  while (last >= first && LanguageProcessingLatinBased::IsWhiteSpace(text[last])) --last;
  while (first <= last && LanguageProcessingLatinBased::IsWhiteSpace(text[first])) ++first;
  sentences_.push_back(SentenceRange{first, last});
}

void DocumentWriter::InvertWords(IDocument2& document) {
  const int32_t count = document.GetNumberOfWords();
  occurrences_.reserve(static_cast<size_t>(count) * 2);
  // Each occurrence carries ExtraDataSize bytes of its word's data; data
  // shorter than that is copied as far as it goes and zero-filled.
  const int32_t extraSize = settings_.extraDataSize;
  const int32_t dataLength = std::max(document.GetDataLength(), 0);
  if (extraSize > dataLength && count > 0) {
    // One zeroed block with a slice per word. Occurrences point into it, so it is a member and is
    // not reallocated while words are added.
    paddedData_ = std::make_unique<uint8_t[]>(static_cast<size_t>(count) * extraSize);
  }
  const LanguageProcessing* processor = LanguageProcessorTable::Get(language_);
  Ref<LanguageProcessing::Token> token = processor->BeginTokens(nullptr, 0);
  for (int32_t i = 0; i < count; ++i) {
    const WChar* word;
    const uint8_t* data;
    document.GetWord(i, &word, &data);
    const uint8_t* extraData = nullptr;
    if (paddedData_) {
      // With an extra size of 8 and 3 data bytes, word 2 starts at byte 16, gets 3 bytes copied
      // and keeps 5 zeros.
      uint8_t* padded = paddedData_.get() + static_cast<size_t>(i) * extraSize;
      if (data != nullptr && dataLength > 0) std::memcpy(padded, data, dataLength);
      extraData = padded;
    } else if (extraSize > 0) {
      // The document's own bytes are used without a copy, as they are at least extraSize long.
      extraData = data;
    }
    processor->ResetTokens(*token, word, -1);
    // Just the first token of each word is read; a word without tokens takes no position.
    if (!processor->NextToken(*token)) continue;
    int32_t added = 0;
    const bool endedByStopWord = AddVariants(*token, kNoPrefix, 0, extraData, true, added);
    // A word whose variants were all empty, or which ended as a dropped stop word, takes no
    // position, so positions can fall behind the word index i.
    if (added > 0 && !endedByStopWord) ++position_;
  }
}

void DocumentWriter::AddAttributeTerms() {
  AttributeAndFieldManager* manager = settings_.attributes;
  if (manager == nullptr) return;
  for (const AttributePair* pair = internal_.AttributesBegin(); pair != internal_.AttributesEnd(); ++pair) {
    // Reset for each attribute, so that a tokenized value counts its positions from 0 whatever
    // came before.
    position_ = 0;
    sentence_ = 0;
    Ref<AttributeDefinition> definition;
    if (!manager->FindAttribute(pair->name, definition)) continue;
    if (definition->searchable) {
      sentence_ = 1;
      const WString prefix = AttributeTermPrefix(definition->name);
      if (definition->tokenized) {
        // Sentences are off because the offsets here refer to the attribute's value, not to the
        // body that sentences_ describes.
        InvertText(pair->value.c_str(), prefix, kOccurrenceAttribute, {}, {}, language_, true);
      } else {
        // An untokenized value becomes a single lower-cased term, spaces included.
        AddOccurrence(prefix, ToLower(pair->value), 0, kOccurrenceAttribute | kOccurrenceWord, nullptr);
      }
    }
    // Independent of `searchable`: the attribute's name is added as a term even when its value is
    // not indexed.
    if (definition->name.starts_with(kTopicLevelAttributePrefix)) {
      AddOccurrence(kAttributePrefix, definition->name, 0, kOccurrenceAttribute | kOccurrenceWord, nullptr);
    }
  }
}

void DocumentWriter::AddLanguageTerm() {
  position_ = 0;
  sentence_ = 0;
  AddOccurrence(kLanguagePrefix, LanguageTermText(language_), 0, kOccurrenceAttribute | kOccurrenceWord, nullptr);
}

// The qualification is needed: inside the class the plain name finds this member, not the
// namespace function.
void DocumentWriter::SortForPostings() { Toveld::SortForPostings(occurrences_, terms_); }

int32_t DocumentWriter::RecordedSentenceCount() const {
  // A limit of 5 gives 4, three body sentences and the title; a limit of 40000 gives 32767.
  return std::clamp(sentenceLimit_ - 1, 1, kMaxRecordedCount);
}

int32_t DocumentWriter::RecordedTitleLength() const { return std::min(titleLength_, kMaxRecordedCount); }

}  // namespace Toveld
