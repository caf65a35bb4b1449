// The interfaces of ToveldLib for the crawlers.
#include "platform/ado/AdoRecordset.h"
#include "platform/com/ToveldGuids.h"
#include "server/typelib/ToveldLibParts.h"

namespace Toveld::toveld_lib {

// Describes the members that the four specific crawler interfaces share; each of them stores the
// address of this face as its third field. The dispatch ids here run from 1 to 16, and the derived
// interfaces begin at 21 (database), 22 (web and Java) and 24 (directory), so no derived id hides
// an inherited one. A member added here has to keep that true: 17 to 20 are unused in all five
// interfaces, whereas 21 would collide with UserName of IDatabaseCrawler.
const TypeLibInterface& ICrawlerFace() {
  // The getter and the setter of a property share one name and one id, and the invoke kind tells
  // them apart. DefaultLanguage is id 5 twice: INVOKE_PROPERTYGET returns a VT_I4 and
  // INVOKE_PROPERTYPUT takes a VT_I4 whose parameter has no name. That is why the 16 ids take 20
  // entries: ids 5, 6, 15 and 16 are read-write. Name, Status, LastCrawlTime and type have no put
  // entry and are read-only. Status and type are declared as plain integers, so the signatures do
  // not say which enumeration their values come from.
  static const TypeLibInterface face{
      u"ICrawler",
      &IID_ICrawler,
      nullptr,
      u"The base class for all of the crawlers",
      true,
      {
          Describe(u"Name", 1, INVOKE_PROPERTYGET, {Retval(u"Name", VT_BSTR)}, u"The name of the crawler"),
          Describe(u"Status", 2, INVOKE_PROPERTYGET, {Retval(u"Status", VT_I4)}, u"The status of the crawler"),
          Describe(u"LastCrawlTime", 3, INVOKE_PROPERTYGET, {Retval(u"LastCrawlTime", VT_DATE)},
                   u"The last time the crawler was run.  This is the crawl finish time"),
          Describe(u"type", 4, INVOKE_PROPERTYGET, {Retval(u"type", VT_I2)}, u"The Crawler Type"),
          Describe(u"DefaultLanguage", 5, INVOKE_PROPERTYGET, {Retval(u"Language", VT_I4)},
                   u"The language to be used if the language of a document cannot be determined"),
          Describe(u"DefaultLanguage", 5, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)},
                   u"Sets the language to be used if the language of a document cannot be determined"),
          Describe(u"OptimizeAfterCrawl", 6, INVOKE_PROPERTYGET, {Retval(u"optimize", VT_BOOL)},
                   u"Should the collection be optimized after the crawl completes."),
          Describe(u"OptimizeAfterCrawl", 6, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Sets whether the collection should be optimized after the crawl completes"),
          Describe(u"Start", 7, INVOKE_FUNC, {In(u"smartRecrawl", VT_BOOL)}, u"Start the crawl"),
          Describe(u"Stop", 8, INVOKE_FUNC, {}, u"Stop the crawl"),
          Describe(u"Resume", 9, INVOKE_FUNC, {}, u"Resume a paused crawl"),
          Describe(u"Pause", 10, INVOKE_FUNC, {}, u"Pause a running crawl"),
          Describe(u"RemoveCrawledArticles", 11, INVOKE_FUNC, {},
                   u"Remove all articles that were added by this crawler"),
          Describe(u"GetScheduledTimes", 12, INVOKE_FUNC, {RetvalObject(u"scheduledTimes", IID_Recordset)},
                   u"Returns a record set containing the crawl secheudle"),
          Describe(u"AddCrawlSchedule", 13, INVOKE_FUNC,
                   {In(u"type", VT_I2), In(u"param", VT_I2), In(u"hour", VT_I2), In(u"minute", VT_I2),
                    Retval(u"schedule_id", VT_I4)},
                   u"Adds a time to the schedule for the crawler"),
          Describe(u"RemoveCrawlSchedule", 14, INVOKE_FUNC, {In(u"id", VT_I4)}, u"Removes a scheduled crawl time"),
          Describe(u"DefaultCharacterEncoding", 15, INVOKE_PROPERTYGET, {Retval(u"characterEncoding", VT_I2)},
                   u"The default character encoding for documents"),
          Describe(u"DefaultCharacterEncoding", 15, INVOKE_PROPERTYPUT, {In(nullptr, VT_I2)},
                   u"The default character encoding for documents"),
          Describe(u"DeleteOnMissingSource", 16, INVOKE_PROPERTYGET, {Retval(u"DeleteOnMissingSource", VT_BOOL)},
                   u"If the crawler can't find a document should it delete it from the index."),
          Describe(u"DeleteOnMissingSource", 16, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"If the crawler can't find a document should it delete it from the index."),
      }};
  // The face has static storage, so the derived faces and the library can keep its address for the
  // life of the process. Each call returns the same object.
  return face;
}

// Adds ids 24 to 27 to the inherited 1 to 16. Ids above the inherited range are not unique among
// crawlers: 24 is RootDirectory here, DisallowURSLToCGI in IWebCrawler, SQL in IDatabaseCrawler
// and ReinitializeCralwer in IJavaCrawler. An id is therefore meaningful only together with its
// interface, and a client that looked one up on one kind of crawler cannot use it on another.
const TypeLibInterface& IDirCrawlerFace() {
  // The initializer calls ICrawlerFace(), so the base face is complete before this one and is
  // destroyed after it. The dependency must stay one-way: if the base's initializer came back to
  // this function, it would re-enter a static that is still being initialized, which is undefined
  // behavior. RootDirectory, Recursive and VirtualPath each have a get and a put entry; with
  // GetCrawlStats that makes seven entries for four ids.
  static const TypeLibInterface face{
      u"IDirCrawler",
      &IID_IDirCrawler,
      &ICrawlerFace(),
      u"Used to crawl a file system",
      true,
      {
          Describe(u"RootDirectory", 24, INVOKE_PROPERTYGET, {Retval(u"RootDirectory", VT_BSTR)},
                   u"The root directory to start the crawl"),
          Describe(u"RootDirectory", 24, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"Sets the root directory to start the crawl"),
          Describe(u"Recursive", 25, INVOKE_PROPERTYGET, {Retval(u"Recursive", VT_BOOL)},
                   u"Should the crawler descend into sub-directories"),
          Describe(u"Recursive", 25, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Sets whether the crawler should descend into sub-directories"),
          Describe(u"VirtualPath", 26, INVOKE_PROPERTYGET, {Retval(u"VirtualPath", VT_BSTR)},
                   u"Used to map the root directory to another directory."),
          Describe(u"VirtualPath", 26, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"Sets the mapping to the virtual directory"),
          Describe(u"GetCrawlStats", 27, INVOKE_FUNC, {RetvalObject(u"crawlStats", IID_Recordset)},
                   u"A record set of various crawler statistics"),
      }};
  return face;
}

// The largest of the crawler interfaces: ids 22 to 42 without a gap, which is 21 ids. Ids 37 and
// 38 are methods and the other 19 are read-write properties, so the list holds 19 * 2 + 2 = 40
// entries. When a property's type changes, its get and put entries have to change together, since
// each states the type separately. GetCrawlStats is 37 here, but 27 in IDirCrawler, 25 in
// IDatabaseCrawler and 23 in IJavaCrawler.
const TypeLibInterface& IWebCrawlerFace() {
  // Some entries need care. URLFilters is a single VT_BSTR although its help string speaks of an
  // array, so a caller passes the whole set of filters as one string. HTTPConnectionTimeout and
  // SleepTimeBetweenRequests are whole seconds: 30 means half a minute, not 30 milliseconds.
  // GetRejectedURLS takes a start and a count, so a long list can be fetched in portions.
  // Automation hands arguments to Invoke in reverse order, so num_to_get arrives as rgvarg[0] and
  // start_num as rgvarg[1]; the order written here is the one a caller sees.
  static const TypeLibInterface face{
      u"IWebCrawler",
      &IID_IWebCrawler,
      &ICrawlerFace(),
      u"Used to crawl a Web Server",
      true,
      {
          Describe(u"RootURL", 22, INVOKE_PROPERTYGET, {Retval(u"RootURL", VT_BSTR)},
                   u"The url for the HTTP crawler to begin"),
          Describe(u"RootURL", 22, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"The url for the HTTP crawler to begin"),
          Describe(u"URLFilters", 23, INVOKE_PROPERTYGET, {Retval(u"URLFilters", VT_BSTR)},
                   u"The array of filters that define what the crawler should do with each URL encountered."),
          Describe(u"URLFilters", 23, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"The array of filters that define what the crawler should do with each URL encountered."),
          Describe(u"DisallowURSLToCGI", 24, INVOKE_PROPERTYGET, {Retval(u"allowUrlsToCgi", VT_BOOL)},
                   u"Dissalows URLs that point to cgi scripts"),
          Describe(u"DisallowURSLToCGI", 24, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Dissalows URLs that point to cgi scripts"),
          Describe(u"DisallowURLSWtihQuery", 25, INVOKE_PROPERTYGET, {Retval(u"dissalowUrlsWithQuery", VT_BOOL)},
                   u"Disallows URLs with queries"),
          Describe(u"DisallowURLSWtihQuery", 25, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Disallows URLs with queries"),
          Describe(u"AgentName", 26, INVOKE_PROPERTYGET, {Retval(u"AgentName", VT_BSTR)},
                   u"The agent name reported to the HTTP server"),
          Describe(u"AgentName", 26, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"The agent name reported to the HTTP server"),
          Describe(u"MaxSimultaneousConnections", 27, INVOKE_PROPERTYGET,
                   {Retval(u"MaxSimultaneousConnections", VT_I4)},
                   u"The maximum number of simultaneous connections to the web server"),
          Describe(u"MaxSimultaneousConnections", 27, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)},
                   u"The maximum number of simultaneous connections to the web server"),
          Describe(u"NumberOfRetries", 28, INVOKE_PROPERTYGET, {Retval(u"NumberOfRetries", VT_I4)},
                   u"The number of times to retry if there is a connection timeout"),
          Describe(u"NumberOfRetries", 28, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)},
                   u"The number of times to retry if there is a connection timeout"),
          Describe(u"HTTPConnectionTimeout", 29, INVOKE_PROPERTYGET, {Retval(u"HTTPConnectionTimeout", VT_I4)},
                   u"How long to wait for a connection in seconds"),
          Describe(u"HTTPConnectionTimeout", 29, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)},
                   u"How long to wait for a connection in seconds"),
          Describe(u"SleepTimeBetweenRequests", 30, INVOKE_PROPERTYGET, {Retval(u"SleepTimeBetweenRequests", VT_I4)},
                   u"How many seconds to sleep between each request"),
          Describe(u"SleepTimeBetweenRequests", 30, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)},
                   u"How many seconds to sleep between each request"),
          Describe(u"IgnoreRobotsTxt", 31, INVOKE_PROPERTYGET, {Retval(u"IgnoreRobotsTxt", VT_BOOL)},
                   u"Should the crawler ignore any document robot directives"),
          Describe(u"IgnoreRobotsTxt", 31, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Should the crawler ignore any document robot directives"),
          Describe(u"IgnoreDocumentDirectives", 32, INVOKE_PROPERTYGET, {Retval(u"IgnoreDocumentDirectives", VT_BOOL)},
                   u"Should the crawler ignore any document robot directives"),
          Describe(u"IgnoreDocumentDirectives", 32, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Should the crawler ignore any document robot directives"),
          Describe(u"IndexSSL", 33, INVOKE_PROPERTYGET, {Retval(u"IndexSSL", VT_BOOL)},
                   u"Should the crawler index SSL protected sites"),
          Describe(u"IndexSSL", 33, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Should the crawler index SSL protected sites"),
          Describe(u"ProxyName", 34, INVOKE_PROPERTYGET, {Retval(u"ProxyName", VT_BSTR)},
                   u"The name of the proxy server the crawler should use "),
          Describe(u"ProxyName", 34, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"The name of the proxy server the crawler should use "),
          Describe(u"ProxyUserName", 35, INVOKE_PROPERTYGET, {Retval(u"ProxyUserName", VT_BSTR)},
                   u"The user name to log into the proxy server "),
          Describe(u"ProxyUserName", 35, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"The user name to log into the proxy server "),
          Describe(u"ProxyPassword", 36, INVOKE_PROPERTYGET, {Retval(u"ProxyPassword", VT_BSTR)},
                   u"The password to log into the proxy server "),
          Describe(u"ProxyPassword", 36, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"The password to log into the proxy server "),
          Describe(u"GetCrawlStats", 37, INVOKE_FUNC, {RetvalObject(u"crawlStats", IID_Recordset)},
                   u"Gets various statistics about the last crawl"),
          Describe(u"GetRejectedURLS", 38, INVOKE_FUNC,
                   {In(u"start_num", VT_I4), In(u"num_to_get", VT_I4), RetvalObject(u"rejectedUrls", IID_Recordset)},
                   u"Gets the rejected URLS from the last crawl"),
          Describe(u"FilterLotusDominoLinks", 39, INVOKE_PROPERTYGET, {Retval(u"FilterLotusDominoLinks", VT_BOOL)},
                   u"Filter Lotus Domino Links"),
          Describe(u"FilterLotusDominoLinks", 39, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Filter Lotus Domino Links"),
          Describe(u"DisallowFrontPageDirs", 40, INVOKE_PROPERTYGET, {Retval(u"DisallowFrontPageDirs", VT_BOOL)},
                   u"Disallows URLs to front page special directories"),
          Describe(u"DisallowFrontPageDirs", 40, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Disallows URLs to front page special directories"),
          Describe(u"MaxHopsFromRoot", 41, INVOKE_PROPERTYGET, {Retval(u"MaxHopsFromRoot", VT_I4)},
                   u"The maximum number of hops from the root URL"),
          Describe(u"MaxHopsFromRoot", 41, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)},
                   u"The maximum number of hops from the root URL"),
          Describe(u"ManuallyDeleteOldDocuments", 42, INVOKE_PROPERTYGET,
                   {Retval(u"ManuallyDeleteOldDocuments", VT_BOOL)},
                   u"Should the system leave documents that no longer exists in the index."),
          Describe(u"ManuallyDeleteOldDocuments", 42, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Should the system leave documents that no longer exists in the index"),
      }};
  // MaxHopsFromRoot and ManuallyDeleteOldDocuments hold the last ids, 41 and 42, so 43 is the next
  // one free in this interface. Giving an existing member another number would break clients that
  // were compiled with the old one.
  return face;
}

// Uses ids 21 to 27, the lowest start among the derived crawlers, and so sets the upper limit for
// new ids in ICrawler. RootDirectory exists here as id 26 and in IDirCrawler as id 24: the two
// share a name and a type but not an id, so late-bound code has to ask each interface for the id
// by name.
const TypeLibInterface& IDatabaseCrawlerFace() {
  // Six read-write properties and one method give 13 entries for seven ids. The method,
  // GetCrawlStats, sits at 25 between the properties, so the ids do not separate the two kinds;
  // only the invoke kind does. The long help string of RootDirectory is two adjacent literals that
  // the compiler joins, and the space at the end of the first keeps "the" and "files" apart. It is
  // written out for both get and put, so an edit has to be made twice.
  static const TypeLibInterface face{
      u"IDatabaseCrawler",
      &IID_IDatabaseCrawler,
      &ICrawlerFace(),
      u"IDatabaseCrawler Interface",
      true,
      {
          Describe(u"UserName", 21, INVOKE_PROPERTYGET, {Retval(u"UserName", VT_BSTR)}, u"The username to login as"),
          Describe(u"UserName", 21, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)}, u"The username to login as"),
          Describe(u"Password", 22, INVOKE_PROPERTYGET, {Retval(u"Password", VT_BSTR)},
                   u"The password to use during login"),
          Describe(u"Password", 22, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)}, u"The password to use during login"),
          Describe(u"DSN", 23, INVOKE_PROPERTYGET, {Retval(u"DSN", VT_BSTR)}, u"The DSN to use"),
          Describe(u"DSN", 23, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)}, u"The DSN to use"),
          Describe(u"SQL", 24, INVOKE_PROPERTYGET, {Retval(u"SQL", VT_BSTR)}, u"The SQL to execute"),
          Describe(u"SQL", 24, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)}, u"The SQL to execute"),
          Describe(u"GetCrawlStats", 25, INVOKE_FUNC, {RetvalObject(u"crawlStats", IID_Recordset)},
                   u"Gets various statistics about the last crawl"),
          Describe(u"RootDirectory", 26, INVOKE_PROPERTYGET, {Retval(u"RootDirectory", VT_BSTR)},
                   u"If indexing meta-data from the DB and files from the filesystem this specifies the root of the "
                   u"files to index."),
          Describe(u"RootDirectory", 26, INVOKE_PROPERTYPUT, {In(nullptr, VT_BSTR)},
                   u"If indexing meta-data from the DB and files from the filesystem this specifies the root of the "
                   u"files to index."),
          Describe(u"DeleteBeforeCrawl", 27, INVOKE_PROPERTYGET, {Retval(u"DeleteBeforeCrawl", VT_BOOL)},
                   u"Should the index be purged before a crawl"),
          Describe(u"DeleteBeforeCrawl", 27, INVOKE_PROPERTYPUT, {In(nullptr, VT_BOOL)},
                   u"Should the index be purged before a crawl"),
      }};
  return face;
}

// Adds only ids 22 to 24 to what ICrawler provides. Id 22 is ParameterValues here, RootURL in
// IWebCrawler and Password in IDatabaseCrawler.
const TypeLibInterface& IJavaCrawlerFace() {
  // ParameterValues and GetCrawlStats both hand back a recordset as their only parameter, yet the
  // first is a property get and the second a method, so a caller must use the matching invoke
  // flag. ParameterValues has no put entry, so a client cannot assign another recordset to it.
  // ReinitializeCralwer takes no arguments and returns no value; clients look it up by exactly
  // this spelling, so correcting it would break them.
  static const TypeLibInterface face{
      u"IJavaCrawler",
      &IID_IJavaCrawler,
      &ICrawlerFace(),
      u"IJavaCrawler Interface",
      true,
      {
          Describe(u"ParameterValues", 22, INVOKE_PROPERTYGET, {RetvalObject(u"pVal", IID_Recordset)},
                   u"The parameter values to pass to the crawler"),
          Describe(u"GetCrawlStats", 23, INVOKE_FUNC, {RetvalObject(u"ppRS", IID_Recordset)},
                   u"Returns crawl statistics"),
          Describe(u"ReinitializeCralwer", 24, INVOKE_FUNC, {}, u"Reloads the class from the JAR file"),
      }};
  return face;
}

}  // namespace Toveld::toveld_lib
