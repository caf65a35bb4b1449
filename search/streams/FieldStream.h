// WordPosFieldStream: restricts a position-level content stream to the
// stretches of a document that lie inside a named field.
//
// The field's occurrences come from two marker streams: the start markers
// (the term " .s." + field name) and the end markers (" .e." + field name).
// The n-th start of a document normally pairs with its n-th end; an
// occurrence covers [start, end), the end itself outside. Inversion may write
// an end marker without its start, so the two streams need not run in step:
// the end markers are moved with SkipTo to the start's document, and an
// occurrence ends at the first end position not below its start (an
// occurrence without one holds nothing).
//
// Made with its markers, completed by AddStream, moved with Next; it owns the
// three streams. Doc is its own; Freq, positions, HasPositionIn and GetTag are
// the content's. Used by one search thread; no operation throws.
#pragma once

#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class WordPosFieldStream final : public WordPosCompositeStreamReader {
 public:
  // Takes over both references. A start-marker stream that has ended (a field
  // that no document has) ends this stream.
  WordPosFieldStream(Ref<WordPosStreamReader> startMarkers, Ref<WordPosStreamReader> endMarkers);

  // Sets the content (a second call replaces the first); an ended content
  // ends this stream. Takes over the caller's reference.
  void AddStream(Ref<WordPosStreamReader> content) override;

  int Doc() override { return doc_; }
  int Freq() override { return content_->Freq(); }
  // Moves to the next document where a field occurrence holds content,
  // standing on the content's first position inside that occurrence.
  void Next() override;
  bool SkipTo(int target) override;
  int GetTag() override;

  int Position() override { return content_->Position(); }
  int Sentence() override { return content_->Sentence(); }
  const uint8_t* Payload() override { return content_->Payload(); }
  bool HasPositionIn(int from, int to) override { return content_->HasPositionIn(from, to); }
  // Moves to the document's next field occurrence: true when it holds content
  // (the stream then stands on its first content position in it). So a
  // document yields one content position per occurrence, and the first later
  // occurrence without content ends the document's positions: from then on
  // NextPosition answers false until the stream moves on.
  bool NextPosition() override;

 private:
  // Steps from the start markers' current occurrence to the first occurrence
  // holding content; sets `end` when none is left.
  void Seek();
  // Finds the end of the occurrence that starts at `start` in `document`,
  // moving the end markers; false when the document has no end at or after
  // `start`.
  bool FindEnd(int document, int start, int& endPosition);

  Ref<WordPosStreamReader> starts_;
  Ref<WordPosStreamReader> ends_;
  Ref<WordPosStreamReader> content_;
  int doc_ = -1;
  int endsDoc_;  // the end markers' current document; kNoDocument once ended
  bool positionsEnded_ = false;
};

}  // namespace Toveld
