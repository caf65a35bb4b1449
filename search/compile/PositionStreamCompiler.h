// PositionStreamCompiler: compiles a query tree into a position-level stream
// (WordPosStreamReader), for the parts of a query that must match at word
// positions and for the document hits that trace each occurrence back to a
// query word.
//
//   node type                 CompileFieldStream            CompilePositionStream
//   absent                    ended stream                  ended stream
//   word                      its postings (lower-cased)    the same, tagged and listed
//   quoted text               phrase of its words           the same, each tagged and listed
//   and, or, and not          the composite of the children, compiled alike
//   near                      near of its word children     the same, each tagged and listed
//   terms side by side        and (ALL_WORDS, BOOLEAN_AND), phrase of the children's
//                             texts as written (PHRASE; tagged and listed by the
//                             second), else or
//   field restriction         the content between the       ended stream
//                             field's markers
//   any other type            ended stream                  ended stream
//
// Listing appends the word to the caller's list and tags its postings with
// the word's index there, so GetTag of the compiled stream names the query
// word of each occurrence; words are listed in the order met (children in
// order, depth first), repeats included. Quoted text is cut as QuotedText.h
// says; CompileFieldStream drops its stop words when asked, while
// CompilePositionStream keeps them. Every stream opened goes through
// `filter`.
//
// The tree is only read. Each call makes a new stream tree, positioned
// (composites are moved to their first match once their operands are
// added), owned by the caller and used by one thread. Errors of the reader
// pass to the caller. REQUIRES: a LanguageProcessorTable exists.
#pragma once

#include <cstdint>
#include <vector>

#include "index/PostingsSource.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/query/QueryNode.h"

namespace Toveld {

Ref<WordPosStreamReader> CompileFieldStream(IPostingsSource& reader, const QueryNode* node, int32_t queryType,
                                            int32_t language, bool dropStopWords,
                                            const Ref<ISearchDocumentFilter>& filter);

Ref<WordPosStreamReader> CompilePositionStream(std::vector<WString>& words, IPostingsSource& reader,
                                               const QueryNode* node, int32_t queryType, int32_t language,
                                               const Ref<ISearchDocumentFilter>& filter);

}  // namespace Toveld
