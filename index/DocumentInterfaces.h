// DocumentInterfaces: the document interfaces that parser plug-ins,
// crawlers and clients fill and that the collection's add operation takes.
//
// `IDocumentBase` is common to both kinds of document: the text document
// (`IDocument`: a text with named fields over ranges of it) and the
// word-list document (`IDocument2`: words, each with a fixed number of
// bytes of opaque data). Both carry a language number and named attributes.
// The operations keep this order on both sides of the plug-in boundary.
//
// Ownership: a document has one owner at a time and is destroyed only
// through `Release`. Everything a document hands out (texts, words, data,
// attribute values) stays valid until that member changes or the document
// is released. Texts are 0-terminated UTF-16; a null text passed in counts
// as an empty text.
//
// Thread-safety: none; a document is used by one thread at a time (its
// producer, then, once accepted for indexing, the index job).
//
// No operation reports an error; running out of memory raises the
// allocator's exception.
#pragma once

#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// The fingerprint of a document without a content fingerprint (a word-list
// document): it matches no other document's content.
inline constexpr uint64_t kNoContentFingerprint = 0;

class IDocumentBase : public Interface {
 public:
  // Language number of the language processor table (0 English ... 7
  // Korean); the index treats other numbers as 0. 0 for a new document.
  virtual int32_t GetLanguage() = 0;
  // Stores the number unchecked and returns it.
  virtual int32_t SetLanguage(int32_t language) = 0;
  // Appends (lower-cased name, the time as signed decimal text); times are
  // seconds since 1970-01-01 00:00 UTC. The same as AddIntegerAttribute.
  virtual void AddTimeAttribute(const WChar* name, int32_t time) = 0;
  // Appends (lower-cased name, the value as signed decimal text).
  virtual void AddIntegerAttribute(const WChar* name, int32_t value) = 0;
  // Appends (name lower-cased, value unchanged). Duplicates
  // are kept, in order.
  virtual void AddStringAttribute(const WChar* name, const WChar* value) = 0;
  // True with the value of the first attribute whose stored name equals
  // `name` unit for unit (`name` is not lower-cased); false with an empty
  // text when there is none. `*value` is never null.
  virtual bool GetAttribute(const WChar* name, const WChar** value) = 0;
  // The text length in units; 0 for a word-list document.
  virtual int32_t GetTextLength() = 0;
  // The content fingerprint: the text and every attribute whose name does
  // not begin with "__"; kNoContentFingerprint for every word-list
  // document, which the duplicate checks therefore pass over.
  virtual uint64_t GetFingerprint() = 0;
  // A flag for the document's producer, stored and returned unchanged.
  virtual bool SetFlag(bool value) = 0;
  virtual bool GetFlag() = 0;
};

class IDocument : public IDocumentBase {
 public:
  // The text, 0-terminated; empty for a new document.
  virtual const WChar* GetText() = 0;
  // Replaces the text with a copy of `text`.
  virtual void SetText(const WChar* text) = 0;
  // Appends a field (lower-cased name) covering the tokens that begin at or
  // after `start` and before `end` (offsets in units; not checked).
  virtual void AddField(const WChar* name, int32_t start, int32_t end) = 0;
  virtual int32_t GetNumberOfFields() = 0;
  // The field `index` in the order added. An index outside
  // [0, GetNumberOfFields()) gives an empty name and offsets 0.
  virtual void GetField(int32_t index, const WChar** name, int32_t* start, int32_t* end) = 0;
};

class IDocument2 : public IDocumentBase {
 public:
  // Appends `word` with a copy of GetDataLength() bytes of `data` (zeros
  // when `data` is null). A text added again shares its one stored copy.
  virtual void AddWord(const WChar* word, const void* data) = 0;
  // Bytes of data stored with every word; 0 for a new document.
  virtual int32_t GetDataLength() = 0;
  // Sets the data length and returns the length in force: a negative
  // length, or any change once a word was added, is refused (the length in
  // force is returned unchanged), so every word keeps data of that length.
  virtual int32_t SetDataLength(int32_t length) = 0;
  virtual int32_t GetNumberOfWords() = 0;
  // The word `index` in the order added and its GetDataLength() bytes of
  // data (never null). An index outside [0, GetNumberOfWords()) gives an
  // empty word and a null data pointer.
  virtual void GetWord(int32_t index, const WChar** word, const uint8_t** data) = 0;
};

}  // namespace Toveld
