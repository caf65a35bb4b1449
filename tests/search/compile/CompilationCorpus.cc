/*
 * Fills a partitioned index with copies of six fixed documents and answers a query tree with the
 * URLs of the documents it yields. The constructor defines the attributes for the index and the
 * query side, writes the topic file, makes the search and then adds and flushes the documents.
 * Matching builds a compiler for each partition in turn, walks its stream and turns the
 * partition-local numbers into URLs, which can be gathered in one set. The free functions at the
 * end build the trees that tests pass in.
 */
#include "tests/search/compile/CompilationCorpus.h"

#include <gtest/gtest.h>

#include <utility>

#include "collections/documents/Document.h"
#include "index/DocAttribute.h"
#include "index/DocumentFilter.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "search/compile/QueryStreamCompiler.h"
#include "tests/support/ServerTree.h"

namespace Toveld::Testing {
namespace {

using Attributes = std::vector<std::pair<WString, WString>>;

// SuperTopic holds the id of the parent, and 0 stands for the root, which has no element of its
// own. The names have to agree with the topic levels given to the documents below: topic 2
// corresponds to the path Root, Sports, Football.
constexpr char kTopicsXml[] =
    "<Topics Root=\"Root\">\n"
    "  <Topic id=\"1\"><Name>Sports</Name><SuperTopic>0</SuperTopic></Topic>\n"
    "  <Topic id=\"2\"><Name>Football</Name><SuperTopic>1</SuperTopic></Topic>\n"
    "  <Topic id=\"3\"><Name>Cup Finals</Name><SuperTopic>2</SuperTopic></Topic>\n"
    "</Topics>\n";

// Untokenized values match as a whole: the author "John Smith" is not found by "smith". Tokenized
// ones match by word, so "animals" finds the subject "Fast Animals".
TestAttributeManager::Options Searchable(bool tokenized) {
  TestAttributeManager::Options options;
  options.searchable = true;
  options.tokenized = tokenized;
  return options;
}

// Comparisons such as >= need a sortable attribute. The tests expect none to match on pages,
// although document 2 has 300 there.
TestAttributeManager::Options Integer(bool sortable) {
  TestAttributeManager::Options options;
  options.type = kAttributeInteger;
  options.sortable = sortable;
  return options;
}

// Numbers the path from the root down: Root, Sports becomes __topiclevel0 = Root and __topiclevel1
// = Sports.
Attributes TopicLevels(std::initializer_list<const char16_t*> path) {
  Attributes levels;
  int level = 0;
  for (const char16_t* name : path) levels.emplace_back(u"__topiclevel" + WidenLatin1(std::to_string(level++)), name);
  return levels;
}

Attributes Join(Attributes first, const Attributes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace

CompilationCorpus::CompilationCorpus(int32_t partitions, int32_t segments, int32_t copies) : host(partitions) {
  // Both managers get the same definitions in the same order so that an attribute has the same id
  // on both sides; the check on price below guards this.
  for (TestAttributeManager* attributes : {&host.attributes, &queryAttributes}) {
    if (attributes == &queryAttributes) attributes->DefineReserved();
    attributes->Define(u"author", Searchable(false));
    attributes->Define(u"subject", Searchable(true));
    attributes->Define(u"price", Integer(true));
    attributes->Define(u"pages", Integer(false));
  }
  EXPECT_EQ(host.attributes.GetAttributeId(u"price"), queryAttributes.GetAttributeId(u"price"));
  // Defined on the index side alone and after the shared attributes, so that it cannot shift their
  // ids.
  host.attributes.Define(u"colour", Searchable(false));
  // Four levels are enough for the deepest path, Root / Sports / Football / Cup Finals.
  for (int level = 0; level < 4; ++level) {
    host.attributes.Define(u"__topiclevel" + WidenLatin1(std::to_string(level)), Searchable(false));
  }
  WriteWholeFile(host.folder.Child("topics.xml"), kTopicsXml);
  search = std::make_unique<CollectionSearch>(host);

  for (int32_t copy = 0; copy < copies; ++copy) {
    const WString suffix = copy == 0 ? WString() : u"/c" + WidenLatin1(std::to_string(copy));
    // Copies differ in one word: equal texts would be duplicates.
    const WString mark = copy == 0 ? WString() : u" Copy" + WidenLatin1(std::to_string(copy)) + u".";
    AddDocument(u"The quick brown fox jumps over the lazy dog." + mark, u"http://t/1" + suffix,
                Join({{u"author", u"Smith"}, {u"subject", u"Fast Animals"}, {u"price", u"5"}, {u"colour", u"Red"}},
                     TopicLevels({u"Root", u"Sports", u"Football"})),
                u"quick brown fox");
    AddDocument(u"A lazy cat sleeps in the sun." + mark, u"http://t/2" + suffix,
                Join({{u"author", u"John Smith"}, {u"price", u"10"}, {u"pages", u"300"}},
                     TopicLevels({u"Root", u"Sports", u"Football", u"Cup Finals"})),
                u"");
    AddDocument(u"Brown dogs and quick cats." + mark, u"http://t/3" + suffix,
                Join({{u"subject", u"Slow Animals"}, {u"price", u"20"}}, TopicLevels({u"Root", u"Sports"})),
                u"Brown dogs");
    // This extra flush splits the set into documents 1 to 3 and 4 to 6.
    if (segments > 1) host.Flush();
    AddDocument(u"The river jumped over lazy banks." + mark, u"http://t/4" + suffix, {{u"colour", u"Blue"}}, u"");
    AddDocument(u"Penguins waddle near to icy shores." + mark, u"http://t/5" + suffix, {}, u"");
    AddDocument(u"Penguins swim near icy blue water." + mark, u"http://t/6" + suffix, {}, u"");
    host.Flush();
  }
}

// The title must occur in the text letter for letter, because the field is stored as a range of
// the text with an exclusive end. "quick brown fox" starts at 4 and has 15 characters, so its
// field runs from 4 to 19. An empty title adds no field.
void CompilationCorpus::AddDocument(const WString& text, const WString& url, const Attributes& attributes,
                                    WStringView title) {
  auto* document = new Document(text.c_str(), 0);
  document->AddStringAttribute(u"__url", url.c_str());
  for (const auto& [name, value] : attributes) document->AddStringAttribute(name.c_str(), value.c_str());
  if (!title.empty()) {
    const auto start = static_cast<int32_t>(text.find(title));
    document->AddField(u"Title", start, start + static_cast<int32_t>(title.size()));
  }
  LogSinkScope scope(&host.log);
  const int32_t answer = host.GetIndexManager().AddDocument(document);
  // A refused document stays with the caller.
  if (answer != IndexManager::kAddAccepted) document->Release();
  EXPECT_EQ(answer, IndexManager::kAddAccepted) << ToUtf8String(url);
}

int32_t CompilationCorpus::PartitionCount() { return host.GetIndexManager().GetPartitionCount(); }

Ref<IIndex> CompilationCorpus::Partition(int32_t i) {
  // The index of a single partition is the collection's index itself.
  if (PartitionCount() == 1) return host.Index();
  // The cast is to a reference, so an index of another kind throws std::bad_cast instead of giving
  // null.
  return dynamic_cast<IPartitionsIndex&>(*host.Index()).GetPartition(i);
}

// The number is valid only in the partition it came from. A document without a URL gives "?",
// which shows up in a failed comparison.
std::string CompilationCorpus::UrlOf(const Ref<IIndex>& partition, int32_t document) {
  std::vector<Ref<DocAttribute>> attributes;
  partition->GetDocDataReader()->GetAttributes(document, attributes);
  Ref<DocAttribute> url = FindDocAttribute(attributes, u"__url");
  return url ? ToUtf8String(url->value) : "?";
}

std::set<std::string> CompilationCorpus::Matches(const QueryNode* node, int32_t queryType, bool noiseWords) {
  std::set<std::string> urls;
  for (int32_t p = 0; p < PartitionCount(); ++p) {
    Ref<IIndex> partition = Partition(p);
    QueryStreamCompiler compiler(partition, search->GetTopics(), 0, noiseWords, queryAttributes,
                                 MakeRef<DocumentFilter>(Ref<IDocumentStates>(partition.get()), 1));
    // The stream arrives standing on its first document or already ended, so the end is tested
    // before the first read.
    for (Ref<WordFreqStreamReader> stream = compiler.CompileQueryStream(node, queryType); !stream->end;
         stream->Next()) {
      urls.insert(UrlOf(partition, stream->Doc()));
    }
  }
  return urls;
}

// The text is kept as written, capitals included; any folding is left to the compilation.
Ref<QueryNode> Word(const WString& text) {
  auto node = MakeRef<QueryNode>(kQueryWord, 0);
  node->text = text;
  return node;
}

Ref<QueryNode> Quoted(const WString& text) {
  auto node = MakeRef<QueryNode>(kQueryQuoted, 0);
  node->text = text;
  return node;
}

// Null children are kept in their places, so a test can build incomplete trees.
Ref<QueryNode> Node(int32_t type, std::initializer_list<Ref<QueryNode>> children, int32_t parameter) {
  auto node = MakeRef<QueryNode>(type, parameter);
  node->children.assign(children.begin(), children.end());
  return node;
}

Ref<QueryNode> Comparison(const WString& attribute, const WString& op, Ref<QueryNode> value) {
  auto operatorNode = MakeRef<QueryNode>(kQueryOperator, 0);
  operatorNode->text = op;
  return Node(kQueryComparison, {Word(attribute), operatorNode, std::move(value)});
}

}  // namespace Toveld::Testing
