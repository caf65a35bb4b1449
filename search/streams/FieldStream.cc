/*
 * Walks three postings streams together: the start markers lead, the content is skipped to their
 * document, and the end markers follow to close each occurrence. Next and SkipTo only place the
 * start markers and leave the search for a matching occurrence to Seek; NextPosition then goes
 * through the later occurrences of that document. All three streams move forward only, and content
 * has to be added before the first move, or the stream ends.
 */
#include "search/streams/FieldStream.h"

#include <climits>

namespace Toveld {

namespace {
// Lies above every real document, so FindEnd never touches end markers that are null or have
// ended.
constexpr int kNoDocument = INT_MAX;
}  // namespace

WordPosFieldStream::WordPosFieldStream(Ref<WordPosStreamReader> startMarkers,
                                       Ref<WordPosStreamReader> endMarkers)
    : starts_(std::move(startMarkers)), ends_(std::move(endMarkers)) {
  if (!starts_ || starts_->end) end = true;
  endsDoc_ = (!ends_ || ends_->end) ? kNoDocument : ends_->Doc();
}

void WordPosFieldStream::AddStream(Ref<WordPosStreamReader> content) {
  if (!content || content->end) {
    end = true;
    return;
  }
  content_ = std::move(content);
}

int WordPosFieldStream::GetTag() {
  if (!content_) return WordFreqStreamReader::GetTag();
  return content_->GetTag();
}

// Ends passed over are not revisited, so within a document `start` must not decrease between
// calls. With ends at 4 and 9, a start of 6 gives 9.
bool WordPosFieldStream::FindEnd(int document, int start, int& endPosition) {
  if (endsDoc_ < document) endsDoc_ = ends_->SkipTo(document) ? ends_->Doc() : kNoDocument;
  if (endsDoc_ != document) return false;
  int pos = ends_->Position();
  while (pos < start) {
    if (!ends_->NextPosition()) return false;
    pos = ends_->Position();
  }
  endPosition = pos;
  return true;
}

// Each round either accepts the current occurrence or moves the start markers on, by position
// within the document and then by document, until one holds content or a stream runs out.
void WordPosFieldStream::Seek() {
  for (;;) {
    int document = starts_->Doc();
    if (!content_->SkipTo(document)) {
      end = true;
      return;
    }
    int contentDoc = content_->Doc();
    if (contentDoc > document) {
      // No start-marker document below the content's can hold it.
      if (!starts_->SkipTo(contentDoc)) {
        end = true;
        return;
      }
      continue;
    }
    int start = starts_->Position();
    int endPosition = 0;
    if (FindEnd(document, start, endPosition) && content_->HasPositionIn(start, endPosition)) {
      doc_ = document;
      positionsEnded_ = false;
      return;
    }
    if (starts_->NextPosition()) {
      // The next occurrence: the end markers move in step, then on to the
      // first end not below the new start.
      if (endsDoc_ == document) ends_->NextPosition();
      continue;
    }
    starts_->Next();
    if (starts_->end) {
      end = true;
      return;
    }
  }
}

void WordPosFieldStream::Next() {
  if (end || !content_) {
    end = true;
    return;
  }
  // Before the first hit `doc_` is -1 and the start markers already stand on an unexamined
  // document; stepping then would lose it.
  if (doc_ >= 0) {
    // The start markers still stand on the document reported last.
    starts_->Next();
    if (starts_->end) {
      end = true;
      return;
    }
  }
  Seek();
}

bool WordPosFieldStream::SkipTo(int target) {
  if (end || !content_) {
    end = true;
    return false;
  }
  // A target at or below the current document moves nothing, so the positions already reached are
  // kept.
  if (target <= doc_) return true;
  // Every document below the target would be passed over by Next.
  if (!starts_->SkipTo(target)) {
    end = true;
    return false;
  }
  // May settle on a document beyond the target when the target's own occurrences hold no content.
  Seek();
  return !end;
}

bool WordPosFieldStream::NextPosition() {
  if (positionsEnded_) return false;
  bool held = false;
  if (starts_->NextPosition()) {
    if (endsDoc_ == doc_) ends_->NextPosition();
    int start = starts_->Position();
    int endPosition = 0;
    held = FindEnd(doc_, start, endPosition) && content_->HasPositionIn(start, endPosition);
  }
  // Latches the first miss. With occurrences [2,5), [8,9) and [12,20) and content at 3 and 14,
  // position 3 is reported, the next call answers false, and 14 is not reached.
  positionsEnded_ = !held;
  return held;
}

}  // namespace Toveld
