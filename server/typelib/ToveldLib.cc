/*
 * Assembles one in-memory description of the COM type library from parts that other functions
 * supply, and finds an interface in it by IID. The first call of ToveldLibrary() runs
 * BuildLibrary(), which collects the enumerations, records and classes and then fills the
 * interface and event lists; later calls return the same object. The parts are joined by pointers
 * to function-local statics, so a class and the library's lists refer to the same face objects.
 * ToveldLibInterface() searches those two lists only, not the classes.
 */
#include "server/typelib/ToveldLib.h"

#include <stdexcept>

#include "platform/com/ToveldGuids.h"
#include "server/typelib/ToveldLibParts.h"

namespace Toveld {
namespace {

using namespace toveld_lib;

// The event interfaces: dispatch interfaces without members, there only as
// the source interfaces of their classes.
const TypeLibInterface& EventFace(int which) {
  static const TypeLibInterface faces[] = {
      {u"_ICollectionManagerEvents",
       &DIID__ICollectionManagerEvents,
       nullptr,
       u"_ICollectionManagerEvents Interface",
       false,
       {}},
      {u"_ICollectionEvents", &DIID__ICollectionEvents, nullptr, u"_ICollectionEvents Interface", false, {}},
      {u"_ICrawlerEvents", &DIID__ICrawlerEvents, nullptr, u"_ICrawlerEvents Interface", false, {}},
      {u"_IDirCrawlerEvents", &DIID__IDirCrawlerEvents, nullptr, u"_IDirCrawlerEvents Interface", false, {}},
      {u"_IWebCrawlerEvents", &DIID__IWebCrawlerEvents, nullptr, u"_IWebCrawlerEvents Interface", false, {}},
  };
  // The index is used directly, so which must be 0 to 4, the values of Event.
  return faces[which];
}

// Each value is a position in the faces array of EventFace(): kCrawlerEvents is 2 and selects
// _ICrawlerEvents. The two orders have to change together.
enum Event { kCollectionManagerEvents, kCollectionEvents, kCrawlerEvents, kDirCrawlerEvents, kWebCrawlerEvents };

std::vector<const TypeLibCoclass*> Coclasses() {
  // Each class's default interface, and its default event interface when it
  // has one.
  auto with = [](const TypeLibInterface& face) { return std::vector<TypeLibClassInterface>{{&face, true, false}}; };
  // The two flags mean default and source. Both entries can be default because COM allows a class
  // one default incoming interface and one default source interface.
  auto withEvents = [](const TypeLibInterface& face, Event events) {
    return std::vector<TypeLibClassInterface>{{&face, true, false}, {&EventFace(events), true, true}};
  };
  // The bool marks the creatable classes: 8 of these 14. Without DatabaseCrawler and JavaCrawler
  // that leaves the six that the server registers.
  static const TypeLibCoclass classes[] = {
      {u"CollectionManager", &CLSID_CollectionManager, u"CollectionManager Class", true,
       withEvents(ICollectionManagerFace(), kCollectionManagerEvents)},
      {u"collection", &CLSID_collection, u"Collection Class", false, withEvents(ICollectionFace(), kCollectionEvents)},
      {u"crawler", &CLSID_crawler, u"Crawler Class", false, withEvents(ICrawlerFace(), kCrawlerEvents)},
      {u"DirCrawler", &CLSID_DirCrawler, u"DirCrawler Class", false, withEvents(IDirCrawlerFace(), kDirCrawlerEvents)},
      {u"query", &CLSID_query, u"Query Class", true, with(IQueryFace())},
      {u"SearchResults", &CLSID_SearchResults, u"SearchResults Class", false, with(ISearchResultsFace())},
      {u"WebCrawler", &CLSID_WebCrawler, u"WebCrawler Class", false, withEvents(IWebCrawlerFace(), kWebCrawlerEvents)},
      {u"DocumentBase", &CLSID_DocumentBase, u"DocumentBase Class", false, with(IDocumentBaseFace())},
      {u"document", &CLSID_document, u"Document Class", true, with(IDocumentFace())},
      {u"Document2", &CLSID_Document2, u"Document2 Class", true, with(IDocument2Face())},
      {u"DatabaseCrawler", &CLSID_DatabaseCrawler, u"DatabaseCrawler Class", true, with(IDatabaseCrawlerFace())},
      {u"DocParser", &CLSID_DocParser, u"IDocParser Class", true, with(IDocParserFace())},
      {u"Server", &CLSID_Server, u"Server Class", true, with(IServerFace())},
      {u"JavaCrawler", &CLSID_JavaCrawler, u"JavaCrawler Class", true, with(IJavaCrawlerFace())},
  };
  std::vector<const TypeLibCoclass*> all;
  // c has to be a reference: the address of a loop copy would dangle, while the array elements are
  // static and outlive the returned vector.
  for (const TypeLibCoclass& c : classes) all.push_back(&c);
  return all;
}

TypeLibrary BuildLibrary() {
  // The library version is the pair 1, 0; the "2.0" in the help string is only text.
  // Initialization is by position, and the interface and event lists start empty.
  TypeLibrary library{u"ToveldLib",        &LIBID_ToveldLib, 1,         0,  0x409, u"Toveld Search Server 2.0 Library",
                      u"ToveldCOMSDK.chm", Enums(),          Records(), {}, {},    Coclasses()};
  // A face left out here makes ToveldLibInterface() throw for its IID, even if a class uses it.
  // ISearchFilterFace() belongs to no class in Coclasses().
  library.interfaces = {&IQueryFace(),       &ISearchResultsFace(),   &ICrawlerFace(),           &IDirCrawlerFace(),
                        &IWebCrawlerFace(),  &IDatabaseCrawlerFace(), &IDocumentBaseFace(),      &IDocumentFace(),
                        &IDocument2Face(),   &ICollectionFace(),      &ICollectionManagerFace(), &IServerFace(),
                        &IJavaCrawlerFace(), &IDocParserFace(),       &ISearchFilterFace()};
  // Both bounds are enumerators, so an event added after kWebCrawlerEvents is skipped until the
  // upper bound moves with it.
  for (int event = kCollectionManagerEvents; event <= kWebCrawlerEvents; ++event) {
    library.events.push_back(&EventFace(event));
  }
  return library;
}

}  // namespace

const TypeLibrary& ToveldLibrary() {
  // The language runs this initialization once even when several threads arrive together; if
  // building throws, the next call tries again.
  static const TypeLibrary library = BuildLibrary();
  return library;
}

const TypeLibInterface& ToveldLibInterface(const IID& iid) {
  const TypeLibrary& library = ToveldLibrary();
  for (const auto* faces : {&library.interfaces, &library.events}) {
    for (const TypeLibInterface* face : *faces) {
      // Compares GUID values, not addresses, so a caller's own copy of an IID matches too.
      if (*face->iid == iid) return *face;
    }
  }
  throw std::logic_error("ToveldLib has no interface of that IID");
}

}  // namespace Toveld
