// TermDictionaryReader: the reading side of a segment's term files, ".id1"
// (every term in order with its document frequency and postings offsets)
// and ".id2" (every 128th term, or every 1024th or 2048th in very large
// merged segments, with the ".id1" offset of the entry after it).
//
// The index file is held in memory; a lookup is one binary search over it
// and a scan of part of one index interval of ".id1", comparing byte forms
// (TermText.h), so nothing is decoded but the term finally handed out.
// Lookups start from the finer marks the first lookup into an interval
// leaves (TermIntervalMarks.h); enumerators start at index entries.
//
// The dictionary is counted and shared by the searches of its segment (its
// operations only read it, but for adding interval marks, which are
// published through atomic pointers); every enumerator has its own input on
// the shared ".id1" file and holds a counted reference to the dictionary,
// which keeps that file open until the last of them goes. The file goes back to the
// directory's open-file table when the dictionary is destroyed. Lookups and
// enumerators raise 15 when ".id1" is cut short or damaged.
//
// A lookup, or a batch of them, reads through an input of the dictionary's
// own: inputs that lookups have finished with wait on a short list (under a
// lock of this dictionary) for the next lookup, so that a lookup neither
// takes a stream from the process-wide pool nor counts references on the
// shared file. The list never holds more inputs than were ever in use at
// once.
//
// Edit-distance, wildcard and split-word enumeration walk the dictionary's
// word automaton (TermAutomaton.h) of its ordinary words, the terms from
// " .z" on. It is built on the first of these requests, under the
// dictionary's own lock (racing first requests build it once and share it),
// and kept as long as the dictionary; its enumerators hold a reference to
// the automaton, not to the dictionary.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "index/EditDistanceCosts.h"
#include "index/terms/LazyTermAutomaton.h"
#include "index/PostingsStreams.h"
#include "index/segment/SegmentWordStreamReader.h"
#include "index/segment/TermIntervalMarks.h"
#include "index/terms/TermAutomaton.h"
#include "index/format/TermInfo.h"
#include "runtime/AdaptiveMutex.h"
#include "runtime/Directory.h"
#include "runtime/File.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class TermDictionaryReader : public Referable<AtomicCounter> {
 public:
  // Loads N + ".id2" and takes N + ".id1" from the directory's open-file
  // table, reading its term count. Raises 12 when a file is missing, 15 when
  // one is cut short or damaged; nothing stays open then.
  TermDictionaryReader(Ref<Directory> directory, WString name);
  ~TermDictionaryReader() override;
  TermDictionaryReader(const TermDictionaryReader&) = delete;
  TermDictionaryReader& operator=(const TermDictionaryReader&) = delete;

  // Every term, from the first (ended for an empty dictionary).
  Ref<WordStreamReader> GetAllWords();
  // An enumerator standing on the last index entry below `term` (nothing
  // read yet), or on the first term when no index entry is below it.
  Ref<SegmentWordStreamReader> SeekWords(WStringView term);
  // An enumerator standing on the first term >= `term`, or ended.
  Ref<SegmentWordStreamReader> GetWordStream(WStringView term);
  // The postings location of exactly `term`: true and `info` filled, or
  // false and `info` empty (docFreq 0, offsets 0).
  bool FindTerm(WStringView term, TermInfo& info);
  // The document frequency of each of `terms` into the same place of
  // `docFreqs` (0 for a term the dictionary lacks), as FindTerm would give
  // it. The terms may come in any order and more than once: they are looked
  // up in term order in one walk over ".id1", which searches the index once
  // per interval it enters and, while the next term lies in the same
  // interval, reads on from the last term found (or jumps ahead to a mark
  // past it). REQUIRES: the spans are as long.
  void FindDocFreqs(std::span<const WString* const> terms, std::span<int32_t> docFreqs);
  // The number of terms, as ".id1" records it.
  int32_t GetTermCount() const { return termCount_; }

  // The automaton of the ordinary words, built now when it is not built
  // yet. A build that fails (15 for a damaged ".id1") keeps nothing.
  Ref<const TermAutomaton> GetAutomaton();
  // The words within a weighted edit distance of `term`
  // (SegmentEDWordStreamReader).
  Ref<WordStreamReader> GetEDWordStream(const WString& term, int32_t maxDistance, const EditDistanceCosts& costs);
  // The words matching a wildcard pattern (SegmentWildCardWordStreamReader);
  // raises 8 for a malformed pattern.
  Ref<WordStreamReader> GetWildCardWordStream(const WString& pattern);
  // The ways to cut a run-together word into two dictionary words
  // (SegmentSpellingSplitWordStreamReader).
  Ref<WordStreamReader> GetSpellingSplitWordStream(const WString& word);

 private:
  struct TermIndexEntry {
    std::string wordBytes;
    TermInfo info;
    // The ".id1" offset of the dictionary entry after this one.
    uint64_t id1Offset;
  };

  // Where a scan starts: after `termBytes` (with `info`) at `offset`, or at
  // the first entry when `termBytes` is null.
  struct ScanStart {
    const std::string* termBytes;
    const TermInfo* info;
    uint64_t offset;
  };

  // A new input on ".id1" at `offset`, cloned from `id1Input_` (no system
  // call).
  Ref<InputStream> OpenId1(uint64_t offset);
  // The position of the first index entry from `from` on whose byte form
  // is not below `key` (the size of the index when there is none).
  size_t FirstEntryNotBelow(const std::string& key, size_t from) const;
  // The index entry to start a scan for `key` from: the last one whose byte
  // form is below it, or null.
  const TermIndexEntry* StartFor(const std::string& key) const;
  Ref<SegmentWordStreamReader> SeekBytes(const std::string& key);
  // The start of interval `interval`, the entries after index entry
  // `interval` - 1 (after none for interval 0).
  ScanStart IntervalStart(size_t interval) const;
  // The marks of interval `interval`, read now when they are not kept yet.
  const std::vector<TermMark>& MarksOf(size_t interval);
  std::vector<TermMark> ReadMarks(size_t interval);
  // The start of a lookup of `key` in interval `interval` (the one that
  // holds the first term not below it): its last mark below `key`, or the
  // interval's start.
  ScanStart LookupStart(size_t interval, const std::string& key);
  // An input on ".id1" for one lookup, at `offset`: a waiting one, or a new
  // clone. The lookup hands it back with `ReturnLookupInput` once it is done
  // with it (an input whose read failed is dropped instead).
  Ref<InputStream> TakeLookupInput(uint64_t offset);
  void ReturnLookupInput(Ref<InputStream> input);

  Ref<Directory> directory_;
  WString name_;
  std::vector<TermIndexEntry> index_;
  Ref<File> id1_;
  // Never read: every input on ".id1" is cloned from it.
  Ref<InputStream> id1Input_;
  int32_t termCount_ = 0;
  AdaptiveMutex lookupInputsLock_;
  std::vector<Ref<InputStream>> lookupInputs_;
  std::unique_ptr<TermIntervalMarks> marks_;
  LazyTermAutomaton automaton_;
};

}  // namespace Toveld
