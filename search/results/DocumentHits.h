// DocumentHits: where the words of a query occur in one document, with the
// extra bytes the indexer stored at each occurrence, so that a client can
// mark the words in its own copy of the document.
//
// The query becomes a tree as a search builds it: a boolean query is
// parsed; any other query is tokenized (per token a variant as written, a
// further word form, or for plain language a stem; a stop word ends the
// token except in a phrase), and its distinct words are combined by an and
// (all words), one quoted phrase of the query as given (phrase), or an or
// (every other type). The tree compiles to a position stream whose leaves
// are numbered by the words list (PositionStreamCompiler.h); every
// occurrence at the document adds one pair (word number, offset) and
// `extraDataSize` bytes at that offset in `data`. A tree of more written
// operands than a search takes (QueryOperands.h) raises
// kErrorTooManyQueryOperands before any stream is opened.
//
// A segment stores the payload size it was written with, which may differ
// from the collection's current extra-data size: each occurrence gives the
// smaller of the two sizes of its bytes and zeros for the rest.
//
// Runs on the caller's thread with its own streams; errors of the parser
// (kErrorQuerySyntax) and the reader pass to the caller.
// REQUIRES: a LanguageProcessorTable exists.
#pragma once

#include <cstdint>
#include <vector>

#include "index/IndexReader.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// Appends the query's words (in the order the compilation met them, whether
// or not the document holds them), the occurrences at `document` (in the
// stream's order) and their bytes. A boolean query without an expression
// raises kErrorQuerySyntax. A negative `extraDataSize` counts as 0.
void CollectDocumentHits(IndexReader& reader, int32_t extraDataSize, const QueryRequest& request, int32_t document,
                         std::vector<WString>& words, std::vector<WordDataPair>& pairs, std::vector<uint8_t>& data,
                         const Ref<ISearchDocumentFilter>& filter);

}  // namespace Toveld
