// ResultsXml: one search's results as one XML document in UTF-8, for
// clients that want text instead of records.
//
// The document, on one line, attributes in the order listed:
//   <?xml version='1.0' encoding='UTF-8'?>
//   <Results Start NumReturned Total Vers="1.0">
//     <Query>echo</Query>
//     <Result Score HitCount>          per hit, best first
//       <Passage>..</Passage>...       the passages first,
//       <Attribute Name Type>..</Attribute>...   then the attributes
//     </Result>
//     <QueryWords><QueryWord>..</QueryWord>...</QueryWords>
//     <RelatedWords><RelatedWord>..</RelatedWord>...</RelatedWords>
//     <Spelling><Correction>..</Correction><CorrectionNM>..</CorrectionNM></Spelling>
//     <Topics>..</Topics>              only with dimension lists
//     <SelectedTopics>..</SelectedTopics>
//   </Results>
// "Score" has 6 digits after the point. An attribute's text is its value
// by type: integers as decimal numbers, times in local time with the zone
// offset ("2004-06-01 14:30:00+0200"; a time the C library cannot convert
// keeps its stored text), strings unchanged. Every element that takes a
// text is written with start and end tags even when the text is empty; an
// element with neither text nor children is one empty-element tag. Text is
// escaped by the XML builder; a byte of a file name that is not UTF-8 is
// written percent-encoded ("%E9"). Passages are HTML (ResultMarks) and are
// escaped again as any text; titles and other values are plain data.
//
// Pure functions of their arguments (times read the process's time zone);
// any thread. XMLStackException of the builder passes to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/TopicInformation.h"
#include "runtime/Text.h"
#include "runtime/XMLStackDocument.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// The results document of `results`; `start` is written as the caller
// passed it.
std::string WriteResultsXml(const SearchResultSet& results, int32_t start);

// Writes `element` holding one `child` element per string of `list`, each
// with the string as its text. An empty list still writes `element`.
void WriteStringList(XMLStackDocument& document, const std::string& element, const std::string& child,
                     const std::vector<WString>& list);

// Writes nothing for an empty `lists`; otherwise `element` holding, for each
// list i that is not empty, <topic name="names[i]"> with one
// <item id docCount>value</item> per entry.
void WriteTopicLists(XMLStackDocument& document, const std::string& element, const std::vector<WString>& names,
                     const std::vector<std::vector<TopicInformation>>& lists);

// "%Y-%m-%d %H:%M:%S" in local time followed by the offset from UTC
// ("+HHMM" or "-HHMM"); `stored` unchanged when the time cannot be converted.
std::string LocalTimeText(int32_t seconds, const std::string& stored);

}  // namespace Toveld
