/*
 * Merges the sources' sorted tables through a heap of cursors, each standing on one entry of a
 * taken document. A cursor must advance once before it enters the heap, whose order reads that
 * entry. Flags by new number catch repeats, and counts per source catch gaps.
 */
#include "index/merge/FingerprintMerge.h"

#include <queue>
#include <tuple>
#include <vector>

#include "index/format/CorruptFile.h"

namespace Toveld {

namespace {

struct Cursor {
  const FingerprintMergeSource* source;
  // The next entry of the table to look at.
  int32_t next = 0;
  // The current entry: its fingerprint and the document's new number.
  uint64_t fingerprint = 0;
  int32_t document = 0;
  int32_t yielded = 0;

  // Moves to the next entry of a taken document; false at the table's end.
  bool Advance() {
    const FingerprintTable& table = *source->table;
    while (next < table.Count()) {
      const int32_t i = next++;
      const int32_t taken = source->window->NewNumber(table.Document(i));
      // Entries naming a document outside the source also get -1 and are skipped.
      if (taken < 0) continue;
      fingerprint = table.Fingerprint(i);
      document = taken;
      ++yielded;
      return true;
    }
    return false;
  }
};

struct CursorAfter {
  bool operator()(const Cursor* a, const Cursor* b) const {
    // Reversed, as std::priority_queue keeps the largest on top: of (5, 9) and (5, 2), document 2
    // leaves first.
    return std::tie(a->fingerprint, a->document) > std::tie(b->fingerprint, b->document);
  }
};

}  // namespace

void MergeFingerprintTables(std::span<const FingerprintMergeSource> sources, int32_t documentCount,
                            OutputStream& out) {
  std::vector<bool> written(static_cast<size_t>(documentCount), false);
  std::vector<Cursor> cursors;
  cursors.reserve(sources.size());
  for (const FingerprintMergeSource& source : sources) cursors.push_back(Cursor{&source});
  std::priority_queue<Cursor*, std::vector<Cursor*>, CursorAfter> heap;
  for (Cursor& cursor : cursors) {
    if (cursor.Advance()) heap.push(&cursor);
  }
  while (!heap.empty()) {
    // Taken out before it advances: changing a queued key would break the heap.
    Cursor* cursor = heap.top();
    heap.pop();
    std::vector<bool>::reference seen = written[static_cast<size_t>(cursor->document)];
    if (seen) ThrowCorruptFile(cursor->source->fileName);
    seen = true;
    WriteFingerprintRecord(out, cursor->fingerprint, cursor->document);
    if (cursor->Advance()) heap.push(cursor);
  }
  // With repeats ruled out, a count equal to the window's proves none is missing.
  for (const Cursor& cursor : cursors) {
    if (cursor.yielded != cursor.source->window->taken) ThrowCorruptFile(cursor.source->fileName);
  }
}

}  // namespace Toveld
