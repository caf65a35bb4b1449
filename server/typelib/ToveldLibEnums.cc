/*
 * Holds the enumerations of the type library as static tables and hands out pointers to them,
 * which BuildLibrary() stores in the library. Each table entry gives a name, a help string and its
 * values, and each value is written out instead of being derived from its position. Clients
 * compile these numbers into their own code, so a value must keep its number once it is in use.
 */
#include "server/typelib/ToveldLibParts.h"

namespace Toveld::toveld_lib {

// Returns the eight enumerations in table order. The vector is built anew on each call, but its
// pointers refer to the same static objects.
std::vector<const TypeLibEnum*> Enums() {
  // In each enumeration the value 0 is a real choice, so a variable left at zero reads as a valid
  // setting: ENGLISH, RANKED, PLAIN_LANGUAGE, or DESCENDING rather than ascending. The numbers do
  // not group related values: BOOLEAN_OR is 1 but BOOLEAN_AND is 5, so a range test cannot pick
  // out the boolean queries. LANGUAGE_ALL is 99, far from SPANISH at 4, so the values of Language
  // cannot serve as a count or as an index into a dense array.
  static const TypeLibEnum enums[] = {
      {u"Language",
       u"The Language to operate on",
       {
           {u"ENGLISH", 0, nullptr},
           {u"FRENCH", 1, nullptr},
           {u"ITALIAN", 2, nullptr},
           {u"GERMAN", 3, nullptr},
           {u"SPANISH", 4, nullptr},
           {u"LANGUAGE_ALL", 99, u"Can be used in APIs that accept a language to indicate all languages"},
       }},
      {u"LogLevel",
       u"The level of information the server should log",
       {
           {u"LOG_NONE", 0, u"No data is logged"},
           {u"LOG_SUMMARY", 1, u"Summary data is logged for major operations"},
           {u"LOG_VERBOSE", 2, u"Data is logged for most opeartions"},
           {u"LOG_DEBUG", 3, u"Should only be used when requested by product support"},
       }},
      {u"CollectionStatus",
       u"The status of a collection",
       {
           {u"COLLECTION_IN_USE", 0, u"The collection is open and ready to receive requests"},
           {u"COLLECTION_CLOSED", 1, u"The collection is closed and all memory has been freed"},
           {u"COLLECTION_CLOSE_PENDING", 2, u"The collection will be closed once all pending requests are finished"},
           {u"COLLECTION_DISABLED", 3,
            u"The collection has been disabled.  No actions can be performed on the colleciton"},
           {u"COLLECTION_DISABLE_PENDING", 4,
            u"The collection will be disabled once all pending requests are finished"},
       }},
      {u"SortCriteria",
       u"The criteria to rank the search results",
       {
           {u"RANKED", 0, u"The results are ranked according to relevency "},
           {u"ATTRIBUTE", 1, u"The results are sorted based on an attribute"},
           {u"HITS", 2, u"The results are sorted based on the number of Hits"},
       }},
      {u"SortDirection",
       u"The direction to sort the search results",
       {
           {u"DESCENDING", 0, u"The results are sorted from highest to lowest socre"},
           {u"ASCENDING", 1, u"The results are stored from lowest to highest score"},
       }},
      {u"QueryType",
       u"The type of search to perform",
       {
           {u"PLAIN_LANGUAGE", 0, u"The query is a plain language search"},
           {u"BOOLEAN_OR", 1, u"The query is a boolean search with default operator 'OR'"},
           {u"ANY_WORD", 2, u"Each Result will contain at least one of the query words"},
           {u"ALL_WORDS", 3, u"Each result must contain all of the query words"},
           {u"PHRASE", 4, u"The query is treated as a phrase"},
           {u"BOOLEAN_AND", 5, u"The query is a boolean search with default operator 'AND'"},
       }},
      {u"CrawlerStatus",
       u"The status of the crawler",
       {
           {u"CRAWLER_STOPPED", 0, u"Crawler is not running"},
           {u"CRAWLER_RUNNING", 1, u"The crawler is running and indexing documents"},
           {u"CRAWLER_PAUSED", 2, u"The crawler is paused"},
           {u"CRAWLER_STOPPING", 3,
            u"The crawler is in the process of stopping.  It cannot be restarted until it is STOPPED."},
           {u"CRAWLER_SHUTTING_DOWN", 4, u"The crawler is being deleted and is in the process of shutting down."},
       }},
      {u"AttributeType",
       u"The type of a user defined Attribute (meta-data)",
       {
           {u"String", 0, u"The attribute is a string "},
           {u"Integer", 1, u"The attribute is an integer.  Integers are signed four byte quantaties"},
           {u"Time", 2,
            u"The attribute is a time value.  Time values are equivalent to time_t. No special processing is done and "
            u"hence a Time can be used to store any four byte quantatiy"},
       }},
  };
  std::vector<const TypeLibEnum*> all;
  // Binding by reference makes &e the address of the static element; a copy would leave a dangling
  // pointer in the result.
  for (const TypeLibEnum& e : enums) all.push_back(&e);
  return all;
}

}  // namespace Toveld::toveld_lib
