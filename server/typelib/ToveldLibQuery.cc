// The interfaces of ToveldLib for the query, its results and search filters.
#include "platform/ado/AdoRecordset.h"
#include "platform/com/ToveldGuids.h"
#include "server/typelib/ToveldLibParts.h"

namespace Toveld::toveld_lib {

// Describes fifteen read-write properties as thirty rows, a getter directly followed by its setter
// under the same dispatch identifier. BindMembers pairs functions with rows by position, so a
// class binding this face supplies thirty functions in this order. Property n has its getter at
// index 2(n-1) and its setter one later: Language, identifier 3, is at indexes 4 and 5. Swapping a
// pair keeps the count right but puts the functions in each other's places.
const TypeLibInterface& IQueryFace() {
  // Built on the first call and kept for the life of the process. The language makes this first
  // construction safe when threads race for it, and a caller in another file cannot meet an
  // unbuilt object. The null base means IDispatch, so VtableMembers returns just these rows; the
  // flag after the help string marks the interface dual, which selects the dual marshaller at
  // registration. Setters leave their parameter unnamed, since Automation passes a property's new
  // value under a reserved identifier, not by name.
  static const TypeLibInterface face{
      u"IQuery",
      &IID_IQuery,
      nullptr,
      u"Represents the Query that the user wishes to execute.",
      true,
      {
          Describe(u"query", 1, INVOKE_PROPERTYGET, {Retval(u"query", VT_BSTR)}, u"The query to search for"),
          Describe(u"query", 1, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)}, u"The query to search for"),
          Describe(u"Filter", 2, INVOKE_PROPERTYGET, {Retval(u"Filter", VT_BSTR)},
                   u"A Boolean expression identifing the subset of documents to search"),
          Describe(u"Filter", 2, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"A Boolean expression identifing the subset of documents to search"),
          Describe(u"Language", 3, INVOKE_PROPERTYGET, {Retval(u"Language", VT_I4)}, u"The language of the query."),
          Describe(u"Language", 3, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)}, u"The language of the query."),
          Describe(u"SortCriteria", 4, INVOKE_PROPERTYGET, {Retval(u"SortCriteria", VT_I4)},
                   u"The sort criteria for the query."),
          Describe(u"SortCriteria", 4, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)}, u"The sort criteria for the query."),
          Describe(u"sortAttribute", 5, INVOKE_PROPERTYGET, {Retval(u"sortAttribute", VT_BSTR)},
                   u"If sorting by an attribute then this is the attribute name to sort by"),
          Describe(u"sortAttribute", 5, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"Sets the attribute name to sort by.  Only applicable if sorting by an attribute"),
          Describe(u"QueryType", 6, INVOKE_PROPERTYGET, {Retval(u"QueryType", VT_I4)}, u"The type of query to execute"),
          Describe(u"QueryType", 6, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)}, u"The type of query to execute."),
          Describe(u"SortDirection", 7, INVOKE_PROPERTYGET, {Retval(u"SortDirection", VT_I4)},
                   u"The direction the results will be sorted."),
          Describe(u"SortDirection", 7, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)},
                   u"The direction the results will be sorted."),
          Describe(u"wantsTopics", 8, INVOKE_PROPERTYGET, {Retval(u"wantsTopics", VT_BOOL)},
                   u"Return topics with this query"),
          Describe(u"wantsTopics", 8, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)}, u"Return topics with this query"),
          Describe(u"dimensionFilters", 9, INVOKE_PROPERTYGET, {Retval(u"dimensionFilters", VT_BSTR)},
                   u"The Topic Filters"),
          Describe(u"dimensionFilters", 9, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)}, u"The Topic Filters"),
          Describe(u"clusterResults", 10, INVOKE_PROPERTYGET, {Retval(u"clusterResults", VT_BOOL)},
                   u"Should the results be clusterd.  This is an experimental property"),
          Describe(u"clusterResults", 10, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Should the results be clusterd.  This is an experimental property"),
          Describe(u"numPassagesToReturn", 11, INVOKE_PROPERTYGET, {Retval(u"numPassagesToReturn", VT_I2)},
                   u"The number of passages to return for each result"),
          Describe(u"numPassagesToReturn", 11, INVOKE_PROPERTYPUT, {In(nullptr, VT_I2)},
                   u"The number of passages to return for each result"),
          Describe(u"useThesaurus", 12, INVOKE_PROPERTYGET, {Retval(u"pVal", VT_BOOL)},
                   u"Should the thesaurus be used for this query"),
          Describe(u"useThesaurus", 12, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Should the thesaurus be used for this query"),
          Describe(u"dwFilterID", 13, INVOKE_PROPERTYGET, {Retval(u"pVal", VT_I4)},
                   u"The identifer of the filter to run"),
          Describe(u"dwFilterID", 13, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)}, u"The identifer of the filter to run"),
          Describe(u"dwFilterContext", 14, INVOKE_PROPERTYGET, {Retval(u"pVal", VT_I4)},
                   u"The context value to pass to the filter"),
          Describe(u"dwFilterContext", 14, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)},
                   u"The context value to pass to the filter"),
          Describe(u"HighlightWords", 15, INVOKE_PROPERTYGET, {Retval(u"pVal", VT_BOOL)},
                   u"Include highlighting CSS styles in passages"),
          Describe(u"HighlightWords", 15, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Include highlighting CSS styles in passages"),
      }};
  // The reference stays valid after the return because the object is static, and repeated calls
  // give the same address.
  return face;
}

// Describes a read-only object: each of the ten rows is a getter, so no identifier appears twice.
// The identifiers skip 7, so they are not positions: Clusters has identifier 8 but stands at index
// 6, right after Topics. Binding goes by index and late-bound calls by identifier; closing the gap
// would change the numbers that existing late-bound callers may have stored.
const TypeLibInterface& ISearchResultsFace() {
  // Results is declared with RetvalObject and the identifier of the ADO Recordset because it
  // returns an interface pointer, and the bare type would not say which interface. The word lists,
  // topics, clusters and passages come back as VARIANTs, the form in which scripting callers can
  // receive arrays. Several rows share a return name such as pVal or query; that is harmless, as
  // the name belongs to its own row.
  static const TypeLibInterface face{
      u"ISearchResults",
      &IID_ISearchResults,
      nullptr,
      u"Represents the search results",
      true,
      {
          Describe(u"query", 1, INVOKE_PROPERTYGET, {Retval(u"query", VT_BSTR)},
                   u"The original query string processed so that it can be used as a filter to perform a search within "
                   u"these results"),
          Describe(u"QueryWords", 2, INVOKE_PROPERTYGET, {Retval(u"abstr", VT_VARIANT)},
                   u"The array of the query words as parsed by the search server"),
          Describe(u"NumResults", 3, INVOKE_PROPERTYGET, {Retval(u"pdwNumResults", VT_I4)},
                   u"The total number of results found"),
          Describe(u"Results", 4, INVOKE_PROPERTYGET, {RetvalObject(u"pRsResults", IID_Recordset)},
                   u"A record set contain the search results"),
          Describe(u"RelatedWords", 5, INVOKE_PROPERTYGET, {Retval(u"abstr", VT_VARIANT)},
                   u"The array of the related words that were determined by the search server."),
          Describe(u"Topics", 6, INVOKE_PROPERTYGET, {Retval(u"aRecordSets", VT_VARIANT)},
                   u"The array of RecordSets one for each topic."),
          Describe(u"Clusters", 8, INVOKE_PROPERTYGET, {Retval(u"pVal", VT_VARIANT)}, u"Clustering Results"),
          Describe(u"Passages", 9, INVOKE_PROPERTYGET, {Retval(u"pVal", VT_VARIANT)},
                   u"If the query requests more than one passage per result they are included here"),
          Describe(u"SpellCorrected", 10, INVOKE_PROPERTYGET, {Retval(u"query", VT_BSTR)},
                   u"If non empty the spell corrected query"),
          Describe(u"SpellCorrectedNoMarkup", 11, INVOKE_PROPERTYGET, {Retval(u"query", VT_BSTR)},
                   u"The spell corrected string with no 'span' markup"),
      }};
  // As with the query's face, callers share one object and must not expect a copy of their own.
  return face;
}

// Describes two plain methods rather than properties, hence INVOKE_FUNC and one row for each
// identifier. SetFilterContext takes a 32-bit integer, the same type as the dwFilterContext
// property of IQuery, and declares no return value. AllowDocument takes its input first and its
// return value last, the order Automation requires. Its answer is a VARIANT_BOOL, in which true is
// -1, not 1.
const TypeLibInterface& ISearchFilterFace() {
  // This face is dual and has no base of its own, so a class binds exactly two functions,
  // SetFilterContext first. A row added at the end keeps the places of these two, but BindMembers
  // then throws until each binding supplies a third function.
  static const TypeLibInterface face{
      u"ISearchFilter",
      &IID_ISearchFilter,
      nullptr,
      u"ISearchFilter Interface",
      true,
      {
          Describe(u"SetFilterContext", 1, INVOKE_FUNC, {In(u"filterContext", VT_I4)},
                   u"Sets the context for the filter"),
          Describe(u"AllowDocument", 2, INVOKE_FUNC, {In(u"documentContext", VT_I4), Retval(u"allow", VT_BOOL)},
                   u"Should the document be allowed or not"),
      }};
  // The rows are handed out unbound; BindMembers works on a copy, so binding one class leaves this
  // shared description as it is.
  return face;
}

}  // namespace Toveld::toveld_lib
