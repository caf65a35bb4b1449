// PostingsStreams: the interfaces every postings walk goes through.
//
// `WordFreqStreamReader` yields the documents of a term (or of a query
// operator's matches) with occurrence counts; `WordPosStreamReader` adds the
// positions inside each document. The segment readers implement them over
// index files; the query operators implement them over other streams.
//
// The contract every implementation keeps:
//  1. A stream without operands is made already positioned: when `end` is
//     false right after construction, Doc, Freq and (for position streams) the
//     first occurrence of the first document are valid without a Next. A
//     stream over no postings, or whose filter rejects every posting, is made
//     with `end` set.
//  2. A composite is made with no operand, `end` clear and Doc -1; its creator
//     adds every operand with AddStream and then calls Next once, which moves
//     it to its first match or sets `end`.
//  3. Documents come in strictly increasing number; the occurrences of a
//     document in increasing position; Next/SkipTo land on the first
//     occurrence of the new document.
//  4. Once `end` is set it stays set; Doc, Freq and the position operations
//     are then not consulted.
//  5. A postings stream always takes a document filter and never yields a
//     document the filter refuses.
// Streams are used by one thread at a time (plain reference counts).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// Largest number of payload bytes stored with one occurrence that any index
// may hold; readers refuse segments declaring more.
inline constexpr int32_t kMaxPayloadSize = 1024;

class WordFreqStreamReader : public Referable<int> {
 public:
  // True once the stream has no current document; read directly by callers.
  bool end = false;

  // The current document number. REQUIRES: !end.
  virtual int Doc() = 0;
  // Occurrences in the current document; at least 1 for a real posting.
  virtual int Freq() = 0;
  // Moves to the next document, or sets `end`.
  virtual void Next() = 0;
  // False at once when ended; true without moving when target <= Doc();
  // otherwise moves to the first document >= target that Next would yield
  // and returns true, or sets `end` and returns false.
  virtual bool SkipTo(int target) = 0;
  virtual void SetTag(int value) { tag_ = value; }
  virtual int GetTag() { return tag_; }
  // Called by a postings reader on itself for each document its filter
  // rejects, so a reader with positions can read past that document's
  // position data. Streams without positions do nothing.
  virtual void SkipPositions() {}

 private:
  int tag_ = 0;
};

// A document-level query operator with operands.
class WordFreqCompositeStreamReader : public WordFreqStreamReader {
 public:
  virtual void AddStream(Ref<WordFreqStreamReader> operand) = 0;
};

// The position-level stream: the reference count and `end` live in the one
// virtual base, so a position stream is also a frequency stream.
class WordPosStreamReader : public virtual WordFreqStreamReader {
 public:
  // The word position of the current occurrence.
  virtual int Position() = 0;
  // The sentence number stored with the current occurrence.
  virtual int Sentence() = 0;
  // Moves to the next occurrence of the current document; false when there
  // is none (the current values then stay as they were).
  virtual bool NextPosition() = 0;
  // The payload bytes of the current occurrence: kMaxPayloadSize readable
  // bytes, the first ones (the segment's payload size) the occurrence's,
  // zeros after them.
  virtual const uint8_t* Payload() = 0;
  // Whether an occurrence lies in [from, to). Consumes the positions below
  // `from`.
  virtual bool HasPositionIn(int from, int to) {
    while (Position() < from) {
      if (!NextPosition()) return false;
    }
    return Position() < to;
  }
};

// A position-level query operator with operands.
class WordPosCompositeStreamReader : public WordPosStreamReader {
 public:
  virtual void AddStream(Ref<WordPosStreamReader> operand) = 0;
};

// Terms of a dictionary in order, with their document frequencies. Made
// standing on its first term (or with `end` set).
class WordStreamReader : public Referable<int> {
 public:
  bool end = false;

  // The current term; the reference stays valid until the next Next. Not
  // consulted once `end` is set.
  virtual const WString& GetWord() = 0;
  // The number of documents holding the current term.
  virtual int GetDocFreq() = 0;
  // Moves to the next term, or sets `end`.
  virtual void Next() = 0;
};

// Decides which document numbers a postings stream may yield.
class ISearchDocumentFilter : public Referable<int> {
 public:
  virtual bool Accept(int document) = 0;
  // This filter as a part of its document space sees it: the part's
  // document d, for d in [0, count), is document base + d here. The default
  // shifts each number and asks this filter; a filter that can answer for
  // the part more directly returns a filter of its own.
  virtual Ref<ISearchDocumentFilter> ForPart(int32_t base, int32_t count);
};

// The stream that matches nothing at document level.
class WordFreqEmptyStream : public WordFreqStreamReader {
 public:
  WordFreqEmptyStream() { end = true; }
  int Doc() override { return 0; }
  int Freq() override { return 0; }
  void Next() override {}
  bool SkipTo(int) override { return false; }
};

// The stream that matches nothing at position level.
class WordPosEmptyStream : public WordPosStreamReader {
 public:
  WordPosEmptyStream() { end = true; }
  int Doc() override { return 0; }
  int Freq() override { return 0; }
  void Next() override {}
  bool SkipTo(int) override { return false; }
  int Position() override { return 0; }
  int Sentence() override { return 1; }
  bool NextPosition() override { return false; }
  const uint8_t* Payload() override;
  bool HasPositionIn(int, int) override { return false; }
};

}  // namespace Toveld
