/*
 * Compiles a query tree by recursive descent: Compile switches on the node type, and operator
 * nodes return to it through Children, once per child. Leaves look up postings by term text, while
 * phrases, near and field restrictions open position streams. The attribute context `field` and
 * the query type travel down the recursion, and MatchBounds travels up, built from document
 * frequencies. A composite must have all its operands before Positioned moves it to its first
 * match, so the builders end with that call. Input that cannot be compiled gives an ended stream,
 * not null.
 */
#include "search/compile/QueryStreamCompiler.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "index/EditDistanceCosts.h"
#include "index/ReservedTerms.h"
#include "index/UrlLookup.h"
#include "index/WeightedWord.h"
#include "search/compile/PositionStreamCompiler.h"
#include "search/query/QuotedText.h"
#include "search/records/SearchRecords.h"
#include "search/streams/FieldStream.h"
#include "search/streams/MatchBounds.h"
#include "search/streams/PropStreams.h"
#include "search/streams/WordFreqAndNotStream.h"
#include "search/streams/WordFreqAndStream.h"
#include "search/streams/WordFreqDocumentSetStream.h"
#include "search/streams/WordFreqNearStream.h"
#include "search/streams/WordFreqORStream.h"
#include "search/streams/WordFreqPhraseStream.h"
#include "search/topics/TopicChain.h"

namespace Toveld {
namespace {

// The number of words a wildcard enumeration is asked for; the readers list
// every match whatever it is.
constexpr int32_t kWildcardWords = 20;

// " .a.__topiclevel<level>": the documents that have a topic at that level.
WString TopicLevelTerm(size_t level) {
  // TopicRestriction uses this term bare for "any topic at the level", and with "." and a name
  // appended for one topic.
  return WString(kAttributePrefix) + WString(kTopicLevelAttributePrefix) + WidenLatin1(std::to_string(level));
}

template <typename Composite>
Ref<WordFreqStreamReader> Positioned(const Ref<Composite>& composite) {
  // Next looks for the first match among the operands added so far, so it has to follow the last
  // AddStream.
  composite->Next();
  return composite;
}

// An ended stream can be added to a composite or walked like any other, which spares callers a
// null check.
Ref<WordFreqStreamReader> Nothing() { return MakeRef<WordFreqEmptyStream>(); }

// Bits of a sort number whose sort values are places of interned values.
constexpr uint16_t kInternedSortValues = 0xFF00;

// Whether a value compares with a constant as the operator says; null for a
// text that is no operator.
using NumberOrder = bool (*)(int32_t value, int32_t constant);
// The lambdas capture nothing, so they convert to plain function pointers and null is free to mean
// "no operator". The whole text is compared, so the order of the tests does not matter.
NumberOrder NumberComparison(WStringView op) {
  if (op == u"<=") return [](int32_t v, int32_t c) { return v <= c; };
  if (op == u"<") return [](int32_t v, int32_t c) { return v < c; };
  if (op == u">=") return [](int32_t v, int32_t c) { return v >= c; };
  if (op == u">") return [](int32_t v, int32_t c) { return v > c; };
  if (op == u"=") return [](int32_t v, int32_t c) { return v == c; };
  if (op == u"!=") return [](int32_t v, int32_t c) { return v != c; };
  return nullptr;
}

// The text of the node's first child; null when it has none.
const WString* FirstChildText(const QueryNode& node) {
  // The pointer leads into the query tree and is good only as long as the node lives.
  if (node.children.empty() || !node.children[0]) return nullptr;
  return &node.children[0]->text;
}

}  // namespace

// The reader is taken from the member index_, as the parameter has been moved from by then. This
// relies on index_ being declared before reader_ in the class, since members are initialized in
// declaration order.
QueryStreamCompiler::QueryStreamCompiler(Ref<IIndex> index, Ref<Topics> topics, int32_t language,
                                         bool indexNoiseWords, AttributeAndFieldManager& attributes,
                                         Ref<ISearchDocumentFilter> filter)
    : index_(std::move(index)),
      topics_(std::move(topics)),
      language_(language),
      indexNoiseWords_(indexNoiseWords),
      attributes_(attributes),
      filter_(std::move(filter)),
      reader_(index_->GetIndexReader()) {}

Ref<WordFreqStreamReader> QueryStreamCompiler::CompileQueryStream(const QueryNode* node, int32_t queryType) {
  MatchBounds bounds;
  return CompileQueryStream(node, queryType, bounds);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::CompileQueryStream(const QueryNode* node, int32_t queryType,
                                                                  MatchBounds& bounds) {
  // An index without terms has no documents either.
  bounds = MatchBounds::Term(0);
  // The steps below use reader_ without testing it again, so this check has to stay ahead of
  // Compile.
  if (!reader_) return Nothing();
  return Compile(node, WString(), queryType, bounds);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Compile(const QueryNode* node, const WString& field,
                                                       int32_t queryType, MatchBounds& bounds) {
  // Unknown is set first because several cases return without touching bounds: near, phrase,
  // field, related, and the early exits for a missing child text.
  bounds = MatchBounds::Unknown();
  if (node == nullptr) {
    bounds = MatchBounds::Term(0);
    return Nothing();
  }
  switch (node->type) {
    case kQueryBooleanOr:
    case kQueryBooleanAnd: {
      // The wrapper adds no stream of its own; it only replaces the query type, which Terms reads
      // further down. Without children, null goes to Compile, which answers with an ended stream
      // and a frequency of 0.
      const int32_t groupType = node->type == kQueryBooleanOr ? kQueryTypeBooleanOr : kQueryTypeBooleanAnd;
      return Compile(node->children.empty() ? nullptr : node->children[0].get(), field, groupType, bounds);
    }
    case kQueryWord:
      return Postings(Term(field, ToLower(node->text)), bounds);
    case kQueryQuoted:
      return Quoted(*node, field, bounds);
    case kQueryPhrase:
      // No attribute context is passed on here or for field restrictions: their children are
      // compiled as plain words even inside a comparison's value.
      return Phrase(*node, queryType);
    case kQueryAnd:
      // The combining function has to match the composite, or the bounds would describe a
      // different set of documents than the stream yields.
      return Children(MakeRef<WordFreqAndStream>(), *node, field, queryType, &MatchBounds::AllOf, bounds);
    case kQueryOr:
      return Children(MakeRef<WordFreqORStream>(), *node, field, queryType, &MatchBounds::AnyOf, bounds);
    case kQueryAndNot:
      return Children(MakeRef<WordFreqAndNotStream>(), *node, field, queryType, &MatchBounds::FirstWithoutOthers,
                      bounds);
    case kQueryNear:
      return Near(*node, field);
    case kQueryTerms:
      return Terms(*node, field, queryType, bounds);
    case kQueryComparison:
      return Comparison(*node, queryType, bounds);
    case kQueryField:
      return Field(*node, queryType);
    case kQueryTypo: {
      const WString* word = FirstChildText(*node);
      if (word == nullptr) return Nothing();
      // The enumeration knows nothing of the attribute context; Enumerated puts each word it
      // yields into that context.
      return Enumerated(reader_->GetEDWordStream(*word, node->parameter, EditDistanceCosts{}), field, bounds);
    }
    case kQueryWildcard: {
      const WString* pattern = FirstChildText(*node);
      if (pattern == nullptr) return Nothing();
      return Enumerated(reader_->GetWildCardWordStream(*pattern, kWildcardWords), field, bounds);
    }
    case kQueryRelated:
      return Related(*node);
    default:
      return Nothing();
  }
}

WString QueryStreamCompiler::Term(const WString& field, WStringView word) {
  if (field.empty()) return WString(word);
  return AttributeTermPrefix(field).append(word);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Postings(const WString& term) {
  return reader_->GetWordFreqStream(term, filter_);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Postings(const WString& term, MatchBounds& bounds) {
  // The frequency is asked for without the filter, so it need not equal the number of documents
  // the filtered stream yields.
  bounds = MatchBounds::Term(reader_->GetDocFreq(term));
  return Postings(term);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Quoted(const QueryNode& node, const WString& field,
                                                      MatchBounds& bounds) {
  // The value of an attribute that is not tokenized is indexed whole.
  Ref<AttributeDefinition> definition;
  // `definition` may be read only after FindAttribute has succeeded, which the order of the
  // conditions ensures. A name without a definition falls through to the phrase.
  if (!field.empty() && attributes_.FindAttribute(field, definition) && !definition->tokenized) {
    return Postings(Term(field, ToLower(node.text)), bounds);
  }
  auto phrase = MakeRef<WordFreqPhraseStream>();
  std::vector<MatchBounds> words;
  // A stop word that the index lacks has no postings, and as an operand it would keep the phrase
  // from ever matching.
  for (const WString& word : QuotedTextWords(language_, node.text, !indexNoiseWords_)) {
    const WString term = Term(field, word);
    words.push_back(MatchBounds::Term(reader_->GetDocFreq(term)));
    phrase->AddStream(reader_->GetWordPosStream(term, filter_));
  }
  // A document with the phrase has all of its words, so they combine as in an and: words found in
  // 40 and 7 documents allow at most 7 matches.
  bounds = MatchBounds::AllOf(words);
  return Positioned(phrase);
}

template <typename Composite>
Ref<WordFreqStreamReader> QueryStreamCompiler::Children(const Ref<Composite>& composite, const QueryNode& node,
                                                        const WString& field, int32_t queryType,
                                                        CombinedBounds combine, MatchBounds& bounds) {
  // One slot per child, made in advance, lets each Compile call write its own bounds. A null child
  // still takes its slot and adds an ended stream, so positions agree between operands and
  // children; and-not depends on that, as its first operand is the one kept.
  std::vector<MatchBounds> operands(node.children.size());
  for (size_t i = 0; i < node.children.size(); ++i) {
    composite->AddStream(Compile(node.children[i].get(), field, queryType, operands[i]));
  }
  bounds = combine(operands);
  return Positioned(composite);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Near(const QueryNode& node, const WString& field) {
  auto near = MakeRef<WordFreqNearStream>(node.parameter);
  for (const Ref<QueryNode>& child : node.children) {
    // Other children are skipped, not compiled, so a near over one word and one quoted text is
    // left with a single operand.
    if (child && child->type == kQueryWord) {
      near->AddStream(reader_->GetWordPosStream(Term(field, ToLower(child->text)), filter_));
    }
  }
  return Positioned(near);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Terms(const QueryNode& node, const WString& field,
                                                     int32_t queryType, MatchBounds& bounds) {
  // The query type is handed on unchanged, so nested groups of terms are joined the same way.
  // Plain language and BOOLEAN_OR both end in the or below.
  if (queryType == kQueryTypeAllWords || queryType == kQueryTypeBooleanAnd) {
    return Children(MakeRef<WordFreqAndStream>(), node, field, queryType, &MatchBounds::AllOf, bounds);
  }
  if (queryType != kQueryTypePhrase) {
    return Children(MakeRef<WordFreqORStream>(), node, field, queryType, &MatchBounds::AnyOf, bounds);
  }
  // The children's texts as written: the index holds words as written too.
  auto phrase = MakeRef<WordFreqPhraseStream>();
  for (const Ref<QueryNode>& child : node.children) {
    if (child) phrase->AddStream(reader_->GetWordPosStream(child->text, filter_));
  }
  return Positioned(phrase);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Comparison(const QueryNode& node, int32_t queryType,
                                                          MatchBounds& bounds) {
  if (node.children.size() != 3 || !node.children[0] || !node.children[1] || !node.children[2]) return Nothing();
  const WString name = ToLower(node.children[0]->text);
  const WString& op = node.children[1]->text;
  const QueryNode& value = *node.children[2];
  // Tested before the attribute id is looked up, so ":" searches terms even when the attribute is
  // sortable. The two topic names are taken first and never reach the attribute context.
  if (op.starts_with(u':')) {
    if (name == u"topic") return TopicRestriction(value, false);
    if (name == u"topice") return TopicRestriction(value, true);
    return Compile(&value, name, queryType, bounds);
  }
  // Sort values take precedence: "=" on a sortable attribute compares them, and only an attribute
  // without an id has "=" compiled as a term.
  const uint16_t attribute = attributes_.GetAttributeId(name);
  if (attribute != kNoAttributeId) return SortValueComparison(attribute, op, value);
  if (op.starts_with(u'=')) return Compile(&value, name, queryType, bounds);
  return ValueTermComparison(name, op, value);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::ValueTermComparison(const WString& name, const WString& op,
                                                                   const QueryNode& value) {
  // Only numbers and times have an order without sort values: their
  // values are indexed whole, as decimal texts.
  Ref<AttributeDefinition> definition;
  if (!attributes_.FindAttribute(name, definition) || !definition->searchable || definition->tokenized ||
      definition->type == kAttributeString) {
    return Nothing();
  }
  const NumberOrder holds = NumberComparison(op);
  if (holds == nullptr) return Nothing();
  const int32_t constant = ParseInt32(value.text);
  const WString prefix = AttributeTermPrefix(name);
  // One flag per document merges the postings of many terms, so a document reached through two
  // values counts once. A negative maximum is raised to 0, as the cast would turn it into a huge
  // size.
  std::vector<bool> documents(static_cast<size_t>(std::max(index_->GetMaxDocument(), 0)));
  // Terms sharing the prefix stand together, so the first one without it ends the walk. Within the
  // run the order is that of text, where "10" comes before "9", so a value that fails the
  // comparison must not end the loop.
  for (Ref<WordStreamReader> terms = reader_->GetWordStream(prefix);
       !terms->end && terms->GetWord().starts_with(prefix); terms->Next()) {
    // Cutting off the prefix leaves the decimal text. With ">=" and 2000, a term ending in "1999"
    // is passed over and one ending in "2004" has its documents marked.
    if (!holds(ParseInt32(WStringView(terms->GetWord()).substr(prefix.size())), constant)) continue;
    for (Ref<WordFreqStreamReader> postings = reader_->GetCurrentWordFreqStream(*terms, filter_); !postings->end;
         postings->Next()) {
      documents[static_cast<size_t>(postings->Doc())] = true;
    }
  }
  return MakeRef<WordFreqDocumentSetStream>(std::move(documents));
}

Ref<WordFreqStreamReader> QueryStreamCompiler::SortValueComparison(uint16_t attribute, const WString& op,
                                                                   const QueryNode& value) {
  // An id with an empty high byte, such as 0x0003, has numeric sort values; 0x0103 leaves 0x0100
  // under the mask and is compared by place.
  if ((attribute & kInternedSortValues) == 0) return SortValues(attribute, op, ParseInt32(value.text));
  // The sort values of a string attribute are the places of the documents'
  // values in the sorted order of the interned values (kNoSortValue for a
  // document without one, which the streams never report). The query's
  // value is put into that order: at its own place when it is interned,
  // else between the places around it, which no document has.
  int32_t place = 0;
  // `place` is used even when the value is not found. With blue, green and red at 0, 1 and 2,
  // "cyan" gives 1: "<=" becomes "< 1" and finds blue, ">" becomes ">= 1" and finds green and red.
  const bool interned = attributes_.FindValueRank(value.text, place);
  WStringView compared = op;
  if (!interned) {
    if (op == u"=") return Nothing();
    // Every document with a value differs from one that is not interned, and places start at 0, so
    // this takes them all and still leaves out documents without a value.
    if (op == u"!=") return SortValues(attribute, u">=", 0);
    // Every place below the value's is below `place`, every other one at
    // or above it.
    if (op == u"<=") compared = u"<";
    // "<" and ">=" already split the places correctly at `place` and stay as they are.
    if (op == u">") compared = u">=";
  }
  return SortValues(attribute, compared, place);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::SortValues(uint16_t attribute, WStringView op, int32_t constant) {
  Ref<ISortValueReader> values = index_->GetDocDataReader();
  const int maxDocument = index_->GetMaxDocument();
  if (op == u"<=") return MakeRef<WordFreqPropLessEqualStream>(values, maxDocument, attribute, constant, filter_);
  if (op == u"<") return MakeRef<WordFreqPropLessStream>(values, maxDocument, attribute, constant, filter_);
  if (op == u">=") return MakeRef<WordFreqPropGreaterEqualStream>(values, maxDocument, attribute, constant, filter_);
  if (op == u">") return MakeRef<WordFreqPropGreaterStream>(values, maxDocument, attribute, constant, filter_);
  if (op == u"=") return MakeRef<WordFreqPropEqualStream>(values, maxDocument, attribute, constant, filter_);
  if (op == u"!=") return MakeRef<WordFreqPropNotEqualStream>(values, maxDocument, attribute, constant, filter_);
  // Operators are not checked before this point, so an unknown one from SortValueComparison ends
  // here as well.
  return Nothing();
}

Ref<WordFreqStreamReader> QueryStreamCompiler::TopicRestriction(const QueryNode& value, bool exact) {
  if (!topics_) return Nothing();
  // The value is read as a topic number, not as a name.
  Ref<Topic> topic = topics_->FindTopic(ParseInt32(value.text));
  if (!topic) return Nothing();
  const std::vector<Ref<Topic>> chain = TopicChain(*topics_, std::move(topic));
  // The chain begins with the topic itself, so it is never empty and the subtraction cannot wrap.
  const size_t depth = chain.size() - 1;
  // Requiring the ancestors too keeps apart topics of the same name and level that lie under
  // different parents.
  auto levels = MakeRef<WordFreqAndStream>();
  for (size_t i = 0; i < chain.size(); ++i) {
    // The chain runs from the topic upwards while levels count from the top, hence the reversal:
    // for a chain of three, the topic gets level 2, its parent 1 and the top 0.
    WString term = TopicLevelTerm(depth - i);
    term.push_back(u'.');
    term.append(chain[i]->GetName());
    levels->AddStream(Postings(ToLower(term)));
  }
  Ref<WordFreqStreamReader> restriction = Positioned(levels);
  if (!exact) return restriction;
  auto alone = MakeRef<WordFreqAndNotStream>();
  // The restriction must go in first, since and-not keeps the first operand's documents and
  // removes those of the others. For a topic at level 2, the second operand is the bare level 3
  // term.
  alone->AddStream(std::move(restriction));
  alone->AddStream(Postings(TopicLevelTerm(depth + 1)));
  return Positioned(alone);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Field(const QueryNode& node, int32_t queryType) {
  // Only the name has to be present: absent content compiles to an ended stream, and the
  // restriction then matches nothing.
  if (node.children.size() != 2 || !node.children[0]) return Nothing();
  const WString name = ToLower(node.children[0]->text);
  // The markers are indexed as terms with positions of their own, so the limits of the field come
  // from two ordinary position streams.
  auto field = MakeRef<WordPosFieldStream>(reader_->GetWordPosStream(WString(kFieldStartPrefix) + name, filter_),
                                           reader_->GetWordPosStream(WString(kFieldEndPrefix) + name, filter_));
  field->AddStream(
      CompileFieldStream(*reader_, node.children[1].get(), queryType, language_, !indexNoiseWords_, filter_));
  return Positioned(field);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Phrase(const QueryNode& node, int32_t queryType) {
  auto phrase = MakeRef<WordFreqPhraseStream>();
  // Unlike in Terms, a null child is not skipped: it becomes an ended stream, which leaves the
  // phrase without a match.
  for (const Ref<QueryNode>& child : node.children) {
    // Stop words are dropped where the index lacks them, as everywhere.
    phrase->AddStream(
        CompileFieldStream(*reader_, child.get(), queryType, language_, !indexNoiseWords_, filter_));
  }
  return Positioned(phrase);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Enumerated(Ref<WordStreamReader> words, const WString& field,
                                                          MatchBounds& bounds) {
  auto any = MakeRef<WordFreqORStream>();
  std::vector<MatchBounds> terms;
  for (; !words->end; words->Next()) {
    // The slot is added before Postings fills it through the reference. The reference is not kept
    // past that call, so a later reallocation of the vector does no harm.
    terms.emplace_back();
    any->AddStream(Postings(Term(field, words->GetWord()), terms.back()));
  }
  bounds = MatchBounds::AnyOf(terms);
  return Positioned(any);
}

Ref<WordFreqStreamReader> QueryStreamCompiler::Related(const QueryNode& node) {
  auto any = MakeRef<WordFreqORStream>();
  const WString* url = FirstChildText(node);
  // -1 stands for a missing URL and shares the "no document" path with a failed lookup; 0 is a
  // valid document number.
  const int32_t document = url == nullptr ? -1 : FindDocumentByUrl(index_, *url);
  if (document >= 0) {
    std::vector<WeightedWord> words;
    index_->GetDocDataReader()->GetWeightedWords(document, words);
    // Only the words are used, not their weights, and they are looked up outside any attribute
    // context.
    for (const WeightedWord& word : words) any->AddStream(Postings(word.word));
  }
  // Without a document the or has no operands, so it is already at its end.
  return Positioned(any);
}

}  // namespace Toveld
