// PostingsMerge: the postings and term dictionary of a merged segment
// (".frq", ".prx", ".id1", ".id2") from those of its sources.
//
// The sources' dictionaries are walked together through a min-heap ordered
// by term (16-bit unit order) and then by source order. All sources that
// hold a term contribute, in source order, the postings of the documents
// the window takes from them, renumbered (MergeWindow.h), with every
// occurrence's position, sentence number and payload. A term left without
// postings is not added to the dictionary.
//
// Postings are read through one SegmentWordPosStreamReader a source,
// restarted for each of its terms, with a filter that accepts exactly the
// documents the window takes (and, so that the walk of a source can stop,
// every document after its part of the window), and written through
// PostingsWriter. Payloads are carried over to the new
// payload size: a source with a smaller size is padded with zeros, one with
// a larger size is cut.
//
// Version-0 segments wrote U+2029 where later releases write U+000A (a
// paragraph break) into terms. Their terms are merged with each U+2029 made
// U+000A; as that moves a term elsewhere in the order, the terms that hold
// U+2029 are read out first (CollectParagraphTerms) and join the walk of the
// dictionary under their new byte form. Where such a term becomes one that
// the source also holds, the postings of both are merged by document (the
// occurrences of a document in position order).
//
// Used by one merge on one thread; it only reads the sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/merge/MergeWindow.h"
#include "index/format/SegmentFormat.h"
#include "index/segment/SegmentWordStreamReader.h"
#include "runtime/Directory.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// A version-0 term that holds U+2029: its byte form with each U+2029 made
// U+000A, and where its postings lie.
struct RemappedTerm {
  std::string bytes;
  TermInfo info;
};

struct PostingsMergeSource {
  // The source's terms in dictionary order, standing on the first (or ended).
  Ref<SegmentWordStreamReader> terms;
  // Inputs of the source's ".frq" and ".prx", used for all its terms.
  Ref<InputStream> frq;
  Ref<InputStream> prx;
  SegmentFormat format;
  // The source's document count: every posting read must name a document
  // below it.
  int32_t documentCount = 0;
  // What the window takes from the source; outlives the merge.
  const MergeSourceWindow* window = nullptr;
  // The dictionary's file name, for errors.
  WString termFileName{};
  // Version-0 sources: the walk of `terms` passes over the terms that hold
  // U+2029, which come from `remappedTerms` (CollectParagraphTerms) instead.
  bool remapsParagraphs = false;
  std::vector<RemappedTerm> remappedTerms{};
};

// Reads `terms` from where it stands to its end and returns the terms that
// hold U+2029, remapped, in the order of their new byte form (terms that
// become equal in dictionary order). Stream errors (15) pass through.
std::vector<RemappedTerm> CollectParagraphTerms(SegmentWordStreamReader& terms);

// The index interval of the new dictionary from the largest term count
// among the sources: 2048 above 100,000,000 terms, 1024 above 10,000,000,
// else 128.
int32_t TermIndexIntervalFor(int64_t largestTermCount);

// Writes name + ".frq", ".prx", ".id1" and ".id2" into `directory` (".frq"
// and ".prx" with 65536-byte buffers, the ".frq" header with
// `payloadSize`) and closes them. Raises 15 (the dictionary's name) when a
// source's terms are not in strictly increasing order, which would break
// the new dictionary's order, and passes on the errors of the sources'
// streams (15) and of the directory (12, 14); what was written then stays.
void MergePostings(Directory& directory, const WString& name, std::vector<PostingsMergeSource>& sources,
                   int32_t payloadSize, int32_t indexInterval);

}  // namespace Toveld
