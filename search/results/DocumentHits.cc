/*
 * Turns a query into a tree, runs that tree as a position stream over one document and copies out
 * what the stream holds at each position. Boolean text goes through the parser; other text is
 * split into word records, with ChooseQueryVariant called back for each token. Both paths meet at
 * the operand check, which must pass before compilation fills the word list and yields the stream.
 */
#include "search/results/DocumentHits.h"

#include <algorithm>
#include <cstring>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "search/compile/PositionStreamCompiler.h"
#include "search/prepare/QueryOperands.h"
#include "search/prepare/TokenWords.h"
#include "search/prepare/WordsAsIndexed.h"
#include "search/query/QueryLexer.h"
#include "search/query/QueryParser.h"
#include "search/records/SearchLimits.h"

namespace Toveld {
namespace {

using Variant = LanguageProcessing::Token::Variant;

// Bytes reserved for the first occurrences.
constexpr size_t kReservedOccurrences = 100;

// Gives null when no variant is chosen. A word form replaces whatever was chosen before it and
// clears `stem`, while the written form only fills an empty choice. For plain language, variants
// written, stem A, stem B give A: it replaces the written form and sets `stem`, which then shuts
// out B.
const Variant* ChooseQueryVariant(const LanguageProcessing::Token& token, int32_t queryType, bool& stem) {
  const Variant* chosen = nullptr;
  stem = false;
  for (int32_t i = 0; i < token.variantCount; ++i) {
    const Variant& variant = token.variants[i];
    // Leaves the loop, not just this variant: an earlier choice stands, and a stop word in first
    // place gives null.
    if ((variant.flags & LanguageProcessing::kStopWordFlag) && queryType != kQueryTypePhrase) break;
    switch (variant.type) {
      case LanguageProcessing::kAsWritten:
        if (chosen == nullptr) {
          chosen = &variant;
          stem = false;
        }
        break;
      case LanguageProcessing::kWordForm:
        chosen = &variant;
        stem = false;
        break;
      default:
        if (queryType == kQueryTypePlainLanguage && !stem) {
          chosen = &variant;
          stem = true;
        }
        break;
    }
  }
  return chosen;
}

Ref<QueryNode> TokenizedQueryTree(const QueryRequest& request, const WString& lowered) {
  std::vector<FieldRecord> records;
  QueryWordMap map;
  AppendTokenWords(lowered, TokenText::kQuery, request.language,
                   [&request](const LanguageProcessing::Token& token, bool& stem) {
                     return ChooseQueryVariant(token, request.queryType, stem);
                   },
                   records, map);
  if (request.queryType == kQueryTypePhrase) {
    auto phrase = MakeRef<QueryNode>(kQueryQuoted, 0);
    phrase->text = request.query;
    return phrase;
  }
  auto tree = MakeRef<QueryNode>(request.queryType == kQueryTypeAllWords ? kQueryAnd : kQueryOr, 0);
  for (const FieldRecord& record : records) {
    auto word = MakeRef<QueryNode>(kQueryWord, 0);
    word->text = record.word;
    tree->children.push_back(std::move(word));
  }
  return tree;
}

}  // namespace

void CollectDocumentHits(IndexReader& reader, int32_t extraDataSize, const QueryRequest& request, int32_t document,
                         std::vector<WString>& words, std::vector<WordDataPair>& pairs, std::vector<uint8_t>& data,
                         const Ref<ISearchDocumentFilter>& filter) {
  const WString lowered = ToLower(request.query);
  Ref<QueryNode> tree;
  if (request.IsBooleanQuery()) {
    QueryLexer lexer(request.language, lowered.c_str());
    tree = QueryParser::Parse(lexer);
    if (!tree) throw ServerRuntimeError(kErrorQuerySyntax);
    SearchWordsAsIndexed(tree.get(), request.language);
  } else {
    tree = TokenizedQueryTree(request, lowered);
  }
  // Its terms list no words here, so the written operands are all it has.
  CheckQueryOperandCount(QueryOperands(request.language).Of(tree.get()));

  Ref<WordPosStreamReader> stream =
      CompilePositionStream(words, reader, tree.get(), request.queryType, request.language, filter);
  // SkipTo can land on a later document, so the number is compared too. Returning here leaves
  // `pairs` and `data` as they were.
  if (!stream->SkipTo(document) || stream->Doc() != document) return;

  // Every position stream's payload buffer holds kMaxPayloadSize bytes: the
  // segment's payload and zeros after it.
  const size_t size = static_cast<size_t>(std::max(extraDataSize, 0));
  const size_t copied = std::min(size, static_cast<size_t>(kMaxPayloadSize));
  data.reserve(data.size() + kReservedOccurrences * size);
  // Offsets count from the start of `data`, including bytes the caller already had: with 12 bytes
  // present and a size of 4, they run 12, 16, 20.
  size_t offset = data.size();
  // The stream already stands on its first position here, so it is read before NextPosition moves
  // on.
  do {
    data.resize(offset + size, 0);
    if (copied > 0) std::memcpy(data.data() + offset, stream->Payload(), copied);
    pairs.push_back(WordDataPair{stream->GetTag(), static_cast<int32_t>(offset)});
    offset += size;
  } while (stream->NextPosition());
}

}  // namespace Toveld
