// StoredWordsBuilder: chooses a document's stored words from its term
// occurrences and writes them as the one-document segment's ".drs" file
// (the record of StoredWords.h: the words by sentence, for summaries,
// related words and clustering).
//
// Of each token it keeps the form as written and the indexed form (its
// stem or lower-case copy); "and" and "of" among the extra stop words
// become conjunction markers, and a skipped token breaks the run.
//
// Thread-safety: none; it belongs to one document writer.
#pragma once

#include <cstdint>
#include <span>

#include "index/analysis/LanguageProcessing.h"
#include "index/format/StoredWords.h"
#include "index/inversion/TermOccurrence.h"
#include "runtime/Directory.h"

namespace Toveld {

class StoredWordsBuilder {
 public:
  // Chooses the words of sentences 1 to `sentenceCount` (B) from
  // `occurrences`, in their arrival order (by sentence, then position);
  // occurrences past sentence B are left out. `processor` tells the extra
  // stop words.
  StoredWordsBuilder(std::span<const TermOccurrence> occurrences, int32_t sentenceCount,
                     const LanguageProcessing& processor);
  StoredWordsBuilder(const StoredWordsBuilder&) = delete;
  StoredWordsBuilder& operator=(const StoredWordsBuilder&) = delete;

  // Writes the record as the file N + ".drs" of segment `name`. Raises the
  // ServerRuntimeError of a failing directory or stream.
  void Write(Directory& directory, const WString& name) const;

 private:
  StoredWordsRecordWriter record_;
};

}  // namespace Toveld
