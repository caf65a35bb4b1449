/*
 * Records where the Java crawler types of the settings document live and registers them with the
 * crawler manager. RegisterJavaCrawlerType checks the "Location" child, stores its jar and class
 * in a process-wide table and registers create and load functions, both of which end in
 * CreateJavaCrawler and throw. FindJavaCrawlerType reads the table back by id.
 */
#include "crawlers/JavaCrawlerTypes.h"

#include <map>
#include <mutex>

#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "crawlers/CrawlerManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

struct JavaTypeTable {
  std::mutex lock;
  std::map<int32_t, JavaCrawlerLocation> types;  // guarded by lock
};

JavaTypeTable& Table() {
  // Built on the first call; C++ makes this initialization safe when several threads arrive
  // together.
  static JavaTypeTable table;
  return table;
}

// Looks at direct children only and returns the first match, so further "Location" elements have
// no effect.
const xercesc::DOMElement* FirstLocation(const xercesc::DOMElement& crawler) {
  for (const xercesc::DOMElement* child = crawler.getFirstElementChild(); child != nullptr;
       child = child->getNextElementSibling()) {
    if (WCompare(child->getTagName(), u"Location") == 0) return child;
  }
  return nullptr;
}

// A Java crawler of a listed type cannot be made or restored in this
// server: it has no Java crawler implementation.
Ref<ICrawler> CreateJavaCrawler(int32_t type, const WString& name, CrawlerCollectionInterface*) {
  throw ServerRuntimeError(kErrorUnknownCrawlerType, name, type);
}

}  // namespace

void RegisterJavaCrawlerType(CrawlerManager& registry, int32_t id, const WString& name,
                             const xercesc::DOMElement& crawler) {
  const xercesc::DOMElement* location = FirstLocation(crawler);
  if (location == nullptr) {
    OutputToGeneralLog("Missing Location Element for Crawler %ls", name);
    return;
  }
  const xercesc::DOMNamedNodeMap* attributes = location->getAttributes();
  if (attributes == nullptr || attributes->getLength() == 0) {
    OutputToGeneralLog("Missing Location Attributes for Crawler %ls", name);
    return;
  }
  if (!location->hasAttribute(u"Jar")) {
    OutputToGeneralLog("Missing Jar Attribute for Crawler %ls", name);
    return;
  }
  if (!location->hasAttribute(u"Class")) {
    OutputToGeneralLog("Missing Class Attribute for Crawler %ls", name);
    return;
  }
  {
    JavaTypeTable& table = Table();
    std::lock_guard guard(table.lock);
    // An id that is registered again replaces the earlier jar and class. The block ends here so
    // that the table's lock isn't held while the registry is called.
    table.types[id] = {location->getAttribute(u"Jar"), location->getAttribute(u"Class")};
  }
  CrawlerTypeInfo info;
  info.create = CreateJavaCrawler;
  // The load function isn't given a type id, so the lambda keeps its own copy for the error.
  info.load = [id](const Ref<InputStream>&, CrawlerCollectionInterface* collection) {
    return CreateJavaCrawler(id, WString(), collection);
  };
  info.name = name;
  registry.RegisterType(id, std::move(info));
}

// Copies the entry out under the lock, so the caller's copy stays valid if the entry is replaced
// later. For an unknown id `location` is left unchanged.
bool FindJavaCrawlerType(int32_t id, JavaCrawlerLocation& location) {
  JavaTypeTable& table = Table();
  std::lock_guard guard(table.lock);
  const auto found = table.types.find(id);
  if (found == table.types.end()) return false;
  location = found->second;
  return true;
}

}  // namespace Toveld
