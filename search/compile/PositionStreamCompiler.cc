/*
 * Turns a query tree into one position stream by recursion: leaves become postings, and inner
 * nodes become composites filled with their compiled children. Each composite is moved to its
 * first document before it is handed up, because a parent takes operands that already stand on a
 * document or have ended. The two entry points differ in whether a word list is given, and that
 * choice also decides whether field nodes are compiled or yield an empty stream.
 */
#include "search/compile/PositionStreamCompiler.h"

#include <utility>

#include "index/ReservedTerms.h"
#include "search/query/QuotedText.h"
#include "search/records/SearchRecords.h"
#include "search/streams/FieldStream.h"
#include "search/streams/WordPosAndNotStream.h"
#include "search/streams/WordPosAndStream.h"
#include "search/streams/WordPosNearStream.h"
#include "search/streams/WordPosORStream.h"
#include "search/streams/WordPosPhraseStream.h"

namespace Toveld {
namespace {

// One compilation: the arguments every step shares. With a word list it
// tags and lists the words (CompilePositionStream); without one it compiles
// field restrictions (CompileFieldStream).
class PositionCompilation {
 public:
  PositionCompilation(IPostingsSource& reader, int32_t queryType, int32_t language, bool dropStopWords,
                      const Ref<ISearchDocumentFilter>& filter, std::vector<WString>* words)
      : reader_(reader),
        queryType_(queryType),
        language_(language),
        dropStopWords_(dropStopWords),
        filter_(filter),
        words_(words) {}

  Ref<WordPosStreamReader> Compile(const QueryNode* node) {
    if (node == nullptr) return MakeRef<WordPosEmptyStream>();
    switch (node->type) {
      case kQueryWord:
        return Postings(ToLower(node->text));
      case kQueryQuoted: {
        auto phrase = MakeRef<WordPosPhraseStream>();
        // The words are added in the order of the text, which is the order the phrase check
        // demands of their positions.
        for (WString& word : QuotedTextWords(language_, node->text, dropStopWords_)) {
          phrase->AddStream(Postings(std::move(word)));
        }
        return Positioned(phrase);
      }
      case kQueryAnd:
        return Children(MakeRef<WordPosAndStream>(), *node);
      case kQueryOr:
        return Children(MakeRef<WordPosORStream>(), *node);
      case kQueryAndNot:
        return Children(MakeRef<WordPosAndNotStream>(), *node);
      case kQueryNear: {
        auto near = MakeRef<WordPosNearStream>(node->parameter);
        for (const Ref<QueryNode>& child : node->children) {
          // Only plain words take part in the window; a child of another type is passed over and
          // does not empty the stream.
          if (child && child->type == kQueryWord) near->AddStream(Postings(ToLower(child->text)));
        }
        return Positioned(near);
      }
      case kQueryTerms:
        return Terms(*node);
      case kQueryField:
        return Field(*node);
      default:
        return MakeRef<WordPosEmptyStream>();
    }
  }

 private:
  // The postings of `term`, tagged with its place in the list and listed
  // when listing.
  Ref<WordPosStreamReader> Postings(WString term) {
    // The stream is opened before the term is moved into the list, as the move would leave the
    // text unspecified.
    Ref<WordPosStreamReader> stream = reader_.GetWordPosStream(term, filter_);
    if (words_ != nullptr) {
      // The size before the push is the index the term is about to get. A word that occurs twice
      // in the query is listed twice, so each occurrence has its own tag, and a list that already
      // holds entries is continued.
      stream->SetTag(static_cast<int>(words_->size()));
      words_->push_back(std::move(term));
    }
    return stream;
  }

  template <typename Composite>
  Ref<WordPosStreamReader> Positioned(const Ref<Composite>& composite) {
    // Has to come after the last AddStream, since composites take operands only before their first
    // Next. It also makes an unmatched composite show its end at once, which the parent's
    // AddStream relies on.
    composite->Next();
    return composite;
  }

  template <typename Composite>
  Ref<WordPosStreamReader> Children(const Ref<Composite>& composite, const QueryNode& node) {
    // A null child is compiled too and adds the empty stream, so the operands keep their places.
    // That matters to and-not, where the first operand is the source and the others are
    // exclusions.
    for (const Ref<QueryNode>& child : node.children) composite->AddStream(Compile(child.get()));
    return Positioned(composite);
  }

  Ref<WordPosStreamReader> Terms(const QueryNode& node) {
    // The query type, not the node, decides how a plain list of terms combines; a type that is
    // neither one of these nor a phrase falls to the or.
    if (queryType_ == kQueryTypeAllWords || queryType_ == kQueryTypeBooleanAnd) {
      return Children(MakeRef<WordPosAndStream>(), node);
    }
    if (queryType_ != kQueryTypePhrase) return Children(MakeRef<WordPosORStream>(), node);
    // The children's texts as written: the index holds words as written too.
    auto phrase = MakeRef<WordPosPhraseStream>();
    for (const Ref<QueryNode>& child : node.children) {
      if (child) phrase->AddStream(Postings(child->text));
    }
    return Positioned(phrase);
  }

  Ref<WordPosStreamReader> Field(const QueryNode& node) {
    // A field node needs exactly two children, the name and the expression to look for inside the
    // field. The expression may be null, as Compile accepts that; the name may not, since its text
    // is read next.
    if (words_ != nullptr || node.children.size() != 2 || !node.children[0]) {
      return MakeRef<WordPosEmptyStream>();
    }
    const WString name = ToLower(node.children[0]->text);
    // The field's extent comes from two reserved terms, one for starts and one for ends. They are
    // opened directly on the reader and not through Postings, as they are no query words.
    auto field = MakeRef<WordPosFieldStream>(reader_.GetWordPosStream(WString(kFieldStartPrefix) + name, filter_),
                                             reader_.GetWordPosStream(WString(kFieldEndPrefix) + name, filter_));
    field->AddStream(Compile(node.children[1].get()));
    return Positioned(field);
  }

  IPostingsSource& reader_;
  const int32_t queryType_;
  const int32_t language_;
  const bool dropStopWords_;
  // A reference, not a counted copy: the caller's filter must outlive this object, which holds
  // because both entry points use it as a temporary.
  const Ref<ISearchDocumentFilter>& filter_;
  // Null when compiling field restrictions; Postings and Field both test it.
  std::vector<WString>* const words_;
};

}  // namespace

Ref<WordPosStreamReader> CompileFieldStream(IPostingsSource& reader, const QueryNode* node, int32_t queryType,
                                            int32_t language, bool dropStopWords,
                                            const Ref<ISearchDocumentFilter>& filter) {
  return PositionCompilation(reader, queryType, language, dropStopWords, filter, nullptr).Compile(node);
}

Ref<WordPosStreamReader> CompilePositionStream(std::vector<WString>& words, IPostingsSource& reader,
                                               const QueryNode* node, int32_t queryType, int32_t language,
                                               const Ref<ISearchDocumentFilter>& filter) {
  // Stop words are kept, so each word of a quoted text gets its own entry and tag in `words`.
  return PositionCompilation(reader, queryType, language, false, filter, &words).Compile(node);
}

}  // namespace Toveld
