#include "search/QueryPreparation.h"

#include <optional>
#include <string_view>

#include "index/analysis/LanguageProcessing.h"
#include "index/analysis/LanguageProcessingLatinBased.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "search/prepare/JoinedPieces.h"
#include "search/prepare/QueryOperands.h"
#include "search/prepare/QueryWordList.h"
#include "search/prepare/SpellingSuggestion.h"
#include "search/prepare/WordsAsIndexed.h"
#include "search/query/QueryLexer.h"
#include "search/query/QueryParser.h"
#include "search/rank/RelevanceScoring.h"
#include "search/records/SearchLimits.h"

namespace Toveld {
namespace {

using Token = LanguageProcessing::Token;

constexpr size_t kWordMapSize = 100;
// Spelling suggestions are asked for the Latin-script languages only.
constexpr int32_t kLastSpellingLanguage = 4;
constexpr WStringView kMisspellingStart = u"<span class='misspelling'>";
constexpr WStringView kMisspellingEnd = u"</span>";

// Whether a plain-language query word is a wildcard pattern, which lists
// the index words it matches.
bool IsWildcardWord(const WString& word) { return !word.empty() && word.back() == u'*'; }

// Whether the word of `query` that holds the units [start, start + length),
// the run between white space around them, holds a wildcard character:
// "comprehen?ion" and "?yObject" are patterns as "zeta*" is, whatever the
// tokens cut from them.
bool InWildcardWord(const WString& query, size_t start, size_t length) {
  const auto isBlank = [](WChar c) { return LanguageProcessingLatinBased::IsWhiteSpace(c); };
  size_t from = start;
  while (from > 0 && !isBlank(query[from - 1])) --from;
  size_t to = start + length;
  while (to < query.size() && !isBlank(query[to])) ++to;
  for (size_t i = from; i < to; ++i) {
    if (query[i] == u'?' || query[i] == u'*') return true;
  }
  return false;
}

// Writes suggestions into the result's two corrected texts. Tokens carry
// offsets into the query as given; each replacement shifts the text after
// it, so the running offsets keep later tokens pointing at their words.
class SpellingCorrection {
 public:
  SpellingCorrection(const WString& query, SearchResultSet& results) : query_(query), results_(results) {}

  // Replaces the `length` units at `start` of the query by `suggestion`.
  void Replace(size_t start, size_t length, const WString& suggestion) {
    if (results_.spellCorrected.empty()) {
      results_.spellCorrected = query_;
      results_.spellCorrectedNoMarkup = query_;
    }
    results_.spellCorrectedNoMarkup.replace(Shifted(start, plainShift_), length, suggestion);
    plainShift_ += static_cast<ptrdiff_t>(suggestion.size()) - static_cast<ptrdiff_t>(length);

    WString marked(kMisspellingStart);
    marked += suggestion;
    marked += kMisspellingEnd;
    results_.spellCorrected.replace(Shifted(start, markupShift_), length, marked);
    markupShift_ += static_cast<ptrdiff_t>(marked.size()) - static_cast<ptrdiff_t>(length);
  }

 private:
  static size_t Shifted(size_t start, ptrdiff_t shift) {
    return static_cast<size_t>(static_cast<ptrdiff_t>(start) + shift);
  }

  const WString& query_;
  SearchResultSet& results_;
  ptrdiff_t plainShift_ = 0;
  ptrdiff_t markupShift_ = 0;
};

class Preparation {
 public:
  Preparation(const QueryRequest& request, CollectionSearch& search, const Ref<IIndex>& index,
              SearchResultSet& results, const DocFreqCounter& countDocuments)
      : request_(request),
        search_(search),
        index_(index),
        reader_(index->GetIndexReader()),
        countDocuments_(countDocuments),
        results_(results),
        lowered_(ToLower(request.query)),
        correction_(request.query, results),
        listedOperands_(request.language, index),
        listedWords_([this](const QueryNode& term, size_t words) { listedOperands_.SetListed(term, words); }) {
    prepared_.wordMap.reserve(kWordMapSize);
  }

  // A query of more words or operands than a search takes fails as soon
  // as they are known, before any word is looked up or expanded further.
  PreparedQuery Run() {
    const int32_t type = request_.queryType;
    const bool boolean = request_.IsBooleanQuery();
    if (!boolean) TokenizeQuery();
    BuildQueryTree();
    if (!request_.filters.empty()) ParseFilter();
    QueryOperands written(request_.language);
    CheckOperandCount(written);
    if (boolean) {
      ListTreeWords();
    } else {
      LookUpTokenWords();
    }
    CheckQueryWordCount(prepared_.words.size());
    if (prepared_.filterTree) {
      CountFilterWords();
      CheckQueryWordCount(prepared_.words.size() + filterWords_);
    }
    if (written.MetListingTerm()) CheckOperandCount(listedOperands_);
    if (type == kQueryTypePlainLanguage) {
      ExpandPlainLanguage();
      CheckQueryWordCount(prepared_.words.size() + filterWords_);
    }
    WeighWords();
    return std::move(prepared_);
  }

 private:
  int32_t DocFreq(const WString& word) { return reader_ ? reader_->GetDocFreq(word) : 0; }

  // A word the tokenizer met first, and the units of the lowered query its
  // token spans (one before the token's start offset up to its end offset).
  struct NewWord {
    size_t record;
    size_t start;
    size_t length;
  };

  // The tokens' words, in records; the new ones are looked up later.
  // Where the tokenizer cuts words into pieces, the query words that the
  // passages mark are the query's words as written, joined from their
  // pieces (JoinedPieces).
  void TokenizeQuery() {
    OutputToLog(3, "Tokenizing Query");
    const LanguageProcessing* processor = LanguageProcessorTable::Get(request_.language);
    Ref<Token> token = processor->BeginTokens(lowered_.c_str(), -1);
    if (processor->CutsWordsIntoPieces()) joined_.emplace(lowered_, writtenWords_);
    while (processor->NextQueryToken(*token)) {
      bool stem = false;
      const Token::Variant* chosen = ChooseVariant(*processor, *token, stem);
      if (chosen != nullptr) AddTokenWord(*token, WString(chosen->text, static_cast<size_t>(chosen->length)), stem, met_);
    }
    if (joined_) {
      joined_->Finish();
      results_.queryWords.insert(results_.queryWords.end(), writtenWords_.begin(), writtenWords_.end());
    }
    CheckQueryWordCount(prepared_.words.size());
  }

  // The tokens' words are counted in one go once the query is tokenized
  // and its bounds hold (each lookup of a partitioned index visits every
  // partition), and the words no document holds then get their suggestions
  // in query order. A word with a wildcard character is a pattern, not a
  // word, and so never misspelled: as a term it is held by no document, and
  // a suggestion would replace the pattern by a word close to its spelling
  // ("zeta*" by "beta*", "comprehen?ion" by "comprehend?Don").
  void LookUpTokenWords() {
    CountNewWords(met_);
    if (request_.language > kLastSpellingLanguage) return;
    for (const NewWord& word : met_) {
      const FieldRecord& record = prepared_.words[word.record];
      if (record.documentFrequency == 0 && !InWildcardWord(lowered_, word.start, word.length)) {
        SuggestFor(word.start, word.length);
      }
    }
  }

  void CountNewWords(const std::vector<NewWord>& met) {
    if (met.empty()) return;
    std::vector<const WString*> words;
    for (const NewWord& word : met) words.push_back(&prepared_.words[word.record].word);
    std::vector<int32_t> counts(words.size(), 0);
    if (countDocuments_) {
      countDocuments_(words, counts);
    } else if (reader_) {
      reader_->GetDocFreqs(words, counts);
    }
    for (size_t i = 0; i < met.size(); ++i) prepared_.words[met[i].record].documentFrequency = counts[i];
  }

  // The variant a token searches (null for none); `stem` tells whether it
  // is a plain-language stem. Words as written and stems that are not stop
  // words are listed in the result's query words as they are met (or
  // joined, for a tokenizer that cuts words into pieces).
  const Token::Variant* ChooseVariant(const LanguageProcessing& processor, const Token& token, bool& stem) {
    const int32_t type = request_.queryType;
    const Token::Variant* chosen = nullptr;
    for (int32_t i = 0; i < token.variantCount; ++i) {
      const Token::Variant& variant = token.variants[i];
      if (variant.type == LanguageProcessing::kWildcard) {
        stem = false;
        return &variant;
      }
      if ((variant.flags & LanguageProcessing::kStopWordFlag) && type != kQueryTypePhrase) break;
      switch (variant.type) {
        case LanguageProcessing::kAsWritten:
          if (chosen != nullptr) break;
          chosen = &variant;
          stem = false;
          ListQueryWord(processor, token, variant);
          break;
        case LanguageProcessing::kWordForm:
          chosen = &variant;
          stem = false;
          break;
        default:
          if (type != kQueryTypePlainLanguage || stem) break;
          chosen = &variant;
          stem = true;
          ListQueryWord(processor, token, variant);
          break;
      }
    }
    return chosen;
  }

  void ListQueryWord(const LanguageProcessing& processor, const Token& token, const Token::Variant& variant) {
    const bool listed = !processor.IsStopWord(variant.text, -1);
    if (!joined_) {
      if (listed) results_.queryWords.emplace_back(variant.text, variant.length);
    } else if (listed) {
      joined_->Add(token);
    } else {
      joined_->Break();
    }
  }

  void AddTokenWord(const Token& token, const WString& word, bool stem, std::vector<NewWord>& met) {
    if (const auto known = prepared_.wordMap.find(word); known != prepared_.wordMap.end()) {
      ++prepared_.words[known->second].extraOccurrences;
      return;
    }
    AddQueryWord(prepared_.words, prepared_.wordMap, word, stem ? kWordStem : kWordChosen);
    met.push_back({prepared_.words.size() - 1, static_cast<size_t>(token.startOffset - 1),
                   static_cast<size_t>(token.endOffset - token.startOffset + 1)});
  }

  void SuggestFor(size_t start, size_t length) {
    const WString suggestion =
        SuggestSpelling(index_, lowered_.data() + start, static_cast<int32_t>(length));
    if (!suggestion.empty()) correction_.Replace(start, length, suggestion);
  }

  void BuildQueryTree() {
    std::vector<FieldRecord>& words = prepared_.words;
    switch (request_.queryType) {
      case kQueryTypeAllWords: {
        if (words.empty()) return;
        // Where words are cut into pieces, each word as written is required
        // whole, as the sequence of its pieces.
        auto all = MakeRef<QueryNode>(kQueryAnd, 0);
        const auto require = [&all](const WString& word) {
          auto term = MakeRef<QueryNode>(kQueryWord, 0);
          term->text = word;
          all->children.push_back(std::move(term));
        };
        if (joined_ && !writtenWords_.empty()) {
          for (const WString& word : writtenWords_) require(word);
          SearchWordsAsIndexed(all.get(), request_.language);
        } else {
          for (const FieldRecord& record : words) require(record.word);
        }
        prepared_.queryTree = std::move(all);
        return;
      }
      case kQueryTypePhrase: {
        if (words.empty()) return;
        auto phrase = MakeRef<QueryNode>(kQueryQuoted, 0);
        phrase->text = request_.query;
        prepared_.queryTree = std::move(phrase);
        return;
      }
      case kQueryTypeBooleanOr:
      case kQueryTypeBooleanAnd: {
        QueryLexer lexer(request_.language, lowered_.c_str());
        prepared_.queryTree = QueryParser::Parse(lexer);
        return;
      }
      default:
        return;
    }
  }

  // The words of a boolean query's tree, with what its terms list. They
  // are listed as written, before they are cut into the pieces the index
  // holds; a word cut into pieces is searched as the sequence of its
  // pieces, each an operand, so the operands are counted again.
  void ListTreeWords() {
    CollectQueryWords(reader_.get(), prepared_.queryTree.get(), results_.queryWords, request_.language);
    if (LanguageProcessorTable::Get(request_.language)->CutsWordsIntoPieces()) {
      SearchWordsAsIndexed(prepared_.queryTree.get(), request_.language);
      QueryOperands asIndexed(request_.language);
      CheckOperandCount(asIndexed);
    }
    if (prepared_.queryTree) {
      BuildQueryWordRecords(index_, prepared_.queryTree.get(), prepared_.words, prepared_.wordMap,
                            request_.language, listedWords_);
    }
  }

  // Every partition compiles a stream per operand of both trees. Their
  // written operands are counted as soon as the trees are made, with no
  // index read, so that a long text fails at once; when a tree has terms
  // that list words, the operands with what they list are counted again
  // once the trees' words are listed and bounded (too many listed words
  // are told as such), from what those listings told.
  void CheckOperandCount(QueryOperands& operands) {
    CheckQueryOperandCount(operands.Of(prepared_.queryTree.get()) + operands.Of(prepared_.filterTree.get()));
  }

  void ParseFilter() {
    try {
      QueryLexer lexer(request_.language, request_.filters.c_str());
      prepared_.filterTree = QueryParser::Parse(lexer);
      SearchWordsAsIndexed(prepared_.filterTree.get(), request_.language);
    } catch (const ServerRuntimeError&) {
      throw ServerRuntimeError(kErrorBadFilterQuery);
    }
  }

  // The filter's streams are searched as the query's are, so its words,
  // counted as a boolean query's (its typo, wildcard and related terms
  // listing theirs), take their part of the same bound.
  void CountFilterWords() {
    if (!prepared_.filterTree) return;
    std::vector<FieldRecord> words;
    QueryWordMap map;
    BuildQueryWordRecords(index_, prepared_.filterTree.get(), words, map, request_.language, listedWords_);
    filterWords_ = words.size();
  }

  // Walks the list by position, so that listed wildcard words are walked
  // too (they are not in the word map and may take synonyms). Only the
  // query's own words are listed: the index may hold words that end in '*'
  // ("PyObject*"), and listing such a listed word again would list it
  // forever. So the list grows by at most one listing per query word.
  void ExpandPlainLanguage() {
    OutputToLog(3, "Processing Wildcards and Thesaurus");
    std::vector<FieldRecord>& words = prepared_.words;
    const size_t queryWords = words.size();
    std::vector<WString> listed;
    for (size_t i = 0; i < words.size(); ++i) {
      const WString word = words[i].word;
      if (i < queryWords && IsWildcardWord(word)) {
        search_.GetWildcards(word, -1, listed);
        for (const WString& match : listed) {
          words.emplace_back(match, kWordChosen, true);
          results_.queryWords.push_back(match);
        }
        continue;
      }
      if (!request_.useThesaurus) continue;
      const std::vector<WString>* entry = search_.GetThesaurus().Find(word);
      if (entry == nullptr) continue;
      for (const WString& synonym : *entry) {
        if (!prepared_.wordMap.contains(synonym)) words[i].synonyms.push_back(synonym);
      }
    }
  }

  void WeighWords() {
    if (prepared_.words.empty()) return;
    OutputToLog(3, "Setting up Word Info");
    const int32_t maxDocument = index_->GetMaxDocument();
    for (FieldRecord& record : prepared_.words) {
      if (record.weight != 0.0) continue;
      const int32_t documentFrequency =
          record.documentFrequency == kDocumentFrequencyUnknown ? DocFreq(record.word) : record.documentFrequency;
      record.weight = QueryWordWeight(documentFrequency, maxDocument);
      OutputToLog(3, "Word %ls Freq=%d Weight=%f", record.word, documentFrequency, record.weight);
    }
  }

  const QueryRequest& request_;
  CollectionSearch& search_;
  const Ref<IIndex>& index_;
  const Ref<IndexReader> reader_;
  const DocFreqCounter& countDocuments_;
  SearchResultSet& results_;
  const WString lowered_;
  // The joiner of the query words, when the tokenizer cuts words into
  // pieces, and the words as written that it joined.
  std::optional<JoinedPieces> joined_;
  std::vector<WString> writtenWords_;
  SpellingCorrection correction_;
  PreparedQuery prepared_;
  // The new words of the tokenizer pass, looked up once every bound holds.
  std::vector<NewWord> met_;
  // The trees' operands with what their terms list, which the listings of
  // the trees' words tell it.
  QueryOperands listedOperands_;
  const ListedWordsSink listedWords_;
  // The words the filter tree searches, as a boolean query's list counts
  // them.
  size_t filterWords_ = 0;
};

}  // namespace

PreparedQuery PrepareQuery(const QueryRequest& request, CollectionSearch& search, const Ref<IIndex>& index,
                           SearchResultSet& results, const DocFreqCounter& countDocuments) {
  return Preparation(request, search, index, results, countDocuments).Run();
}

}  // namespace Toveld
