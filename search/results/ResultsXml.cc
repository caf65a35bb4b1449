/*
 * Builds the results document by pushing and popping elements on an XMLStackDocument, from the XML
 * declaration through hits, word lists and spelling to topics. The element pushed last is the open
 * one, so whatever is written next lands inside it, and each helper pops exactly what it pushed.
 * That balance lets WriteResultsXml call the helpers one after another under a single open root.
 * Values become text on the way: numbers through the builder, times through LocalTimeText, and
 * most strings through XmlText.
 */
#include "search/results/ResultsXml.h"

#include <cstdlib>
#include <ctime>

#include "index/DocAttribute.h"
#include "index/AttributeAndFieldManager.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

constexpr size_t kInitialOutput = 1024;
constexpr int kScoreDigits = 6;

// The UTF-8 of a text of the document; a byte of a file name that is not
// UTF-8 is written percent-encoded.
std::string XmlText(WStringView text) { return ToUtf8String(WithEscapedBytesEncoded(text)); }

// Pushes `name` with `text` as its content and pops it.
void WriteTextElement(XMLStackDocument& document, const std::string& name, WStringView text) {
  document.PushElement(name);
  document.top()->SetValue(XmlText(text));
  document.Pop();
}

// Works on the element it is handed and leaves the stack alone, so it needs no Pop.
void AddAttribute(XMLStackElement& element, const std::string& name, const std::string& value) {
  element.AddAttribute(name)->SetValue(value);
}

// `Number` selects the builder's SetValue overload, which is why callers cast to a plain int or
// unsigned int first.
template <typename Number>
void AddNumberAttribute(XMLStackElement& element, const std::string& name, Number value) {
  element.AddAttribute(name)->SetValue(value);
}

// The stored type chooses the form. A time passes its own stored text along as the fallback, so a
// failed conversion still yields a value; types without a case are written as stored.
std::string AttributeText(const DocAttribute& attribute) {
  switch (attribute.type) {
    case kAttributeInteger:
      return std::to_string(attribute.GetValueAsInt());
    case kAttributeTime:
      return LocalTimeText(attribute.GetValueAsInt(), XmlText(attribute.value));
    default:
      return XmlText(attribute.value);
  }
}

// The Result element stays open while its passages and attributes are pushed, which makes them its
// children; the last Pop closes it. Its own XML attributes are set before the first child goes in.
void WriteHit(XMLStackDocument& document, const ResultHit& hit) {
  XMLStackElement* result = document.PushElement("Result");
  result->AddAttribute("Score")->SetValue(hit.score, kScoreDigits);
  AddNumberAttribute(*result, "HitCount", static_cast<int>(hit.hitCount));
  for (const WString& passage : hit.passage) WriteTextElement(document, "Passage", passage);
  for (const Ref<DocAttribute>& attribute : hit.attributes) {
    // An empty reference is skipped before anything is pushed, so the stack stays balanced.
    if (!attribute) continue;
    XMLStackElement* element = document.PushElement("Attribute");
    AddAttribute(*element, "Name", ToUtf8String(attribute->name));
    AddNumberAttribute(*element, "Type", static_cast<int>(attribute->type));
    element->SetValue(AttributeText(*attribute));
    document.Pop();
  }
  document.Pop();
}

}  // namespace

std::string LocalTimeText(int32_t seconds, const std::string& stored) {
  const time_t time = seconds;
  tm local{};
  // localtime_r fills the caller's own `local`, where localtime would share one static buffer
  // between threads.
  if (localtime_r(&time, &local) == nullptr) return stored;
  char text[64];
  // A return of 0 means the text did not fit and the buffer's contents are unspecified, so it must
  // not be used.
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return stored;
  // The sign is taken off here and written separately, or both hours and minutes would carry it.
  // An offset of -12600 seconds gives 210 minutes, written as "-0330".
  const long offsetMinutes = std::labs(local.tm_gmtoff) / 60;
  return text + Format("%c%02d%02d", local.tm_gmtoff < 0 ? '-' : '+', static_cast<int>(offsetMinutes / 60),
                       static_cast<int>(offsetMinutes % 60));
}

void WriteStringList(XMLStackDocument& document, const std::string& element, const std::string& child,
                     const std::vector<WString>& list) {
  document.PushElement(element);
  for (const WString& text : list) WriteTextElement(document, child, text);
  document.Pop();
}

void WriteTopicLists(XMLStackDocument& document, const std::string& element, const std::vector<WString>& names,
                     const std::vector<std::vector<TopicInformation>>& lists) {
  // Tested before the push, so no empty element appears. Lists that are all empty still write
  // `element`, without a topic in it.
  if (lists.empty()) return;
  document.PushElement(element);
  for (size_t i = 0; i < lists.size(); ++i) {
    if (lists[i].empty()) continue;
    XMLStackElement* topic = document.PushElement("topic");
    // A list beyond the end of `names` gets an empty name instead of a read past the vector.
    AddAttribute(*topic, "name", i < names.size() ? ToUtf8String(names[i]) : std::string());
    for (const TopicInformation& value : lists[i]) {
      XMLStackElement* item = document.PushElement("item");
      AddNumberAttribute(*item, "id", static_cast<int>(value.topicId));
      AddNumberAttribute(*item, "docCount", static_cast<int>(value.documentCount));
      item->SetValue(ToUtf8String(value.name));
      document.Pop();
    }
    document.Pop();
  }
  document.Pop();
}

std::string WriteResultsXml(const SearchResultSet& results, int32_t start) {
  XMLStackDocument document(kInitialOutput);
  document.PushProcessingInstruction("xml")->SetValue(std::string("version='1.0' encoding='UTF-8'"));
  // The declaration is closed before the root opens, so that Results follows it instead of nesting
  // in it.
  document.Pop();

  XMLStackElement* root = document.PushElement("Results");
  AddNumberAttribute(*root, "Start", static_cast<int>(start));
  // This counts the hits held in this record, while Total is the search's whole number of results
  // and may be larger.
  AddNumberAttribute(*root, "NumReturned", static_cast<unsigned int>(results.results.size()));
  AddNumberAttribute(*root, "Total", static_cast<int>(results.numberOfResults));
  AddAttribute(*root, "Vers", "1.0");

  WriteTextElement(document, "Query", results.query);
  for (const ResultHit& hit : results.results) WriteHit(document, hit);
  WriteStringList(document, "QueryWords", "QueryWord", results.queryWords);
  WriteStringList(document, "RelatedWords", "RelatedWord", results.relatedWords);
  document.PushElement("Spelling");
  WriteTextElement(document, "Correction", results.spellCorrected);
  WriteTextElement(document, "CorrectionNM", results.spellCorrectedNoMarkup);
  document.Pop();
  // Both topic elements take their names from the same `topicNames`, so list i means the same
  // dimension in each.
  WriteTopicLists(document, "Topics", results.topicNames, results.topicsResults);
  WriteTopicLists(document, "SelectedTopics", results.topicNames, results.topicsSelected);
  // Closes the root; the output is taken only after this, when every element has its end tag.
  document.Pop();
  return document.output();
}

}  // namespace Toveld
