/*
 * Checks one crawler element of the configuration, tries its class, and turns it into a registry
 * entry. The entry carries a name and two functions but neither jar nor class, so
 * MakeJavaCrawlerType stores those two under the type id in a process-wide table before it
 * returns, and FindJavaCrawlerType reads them back by id.
 */
#include "crawlers/java/JavaCrawlerTypes.h"

#include <map>
#include <mutex>
#include <string>

#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "crawlers/java/JavaCrawlerImpl.h"
#include "runtime/Log.h"

namespace Toveld {
namespace {

struct JavaTypeTable {
  std::mutex lock;
  std::map<int32_t, JavaCrawlerLocation> types;  // guarded by lock
};

JavaTypeTable& Table() {
  // Built on the first call, which C++ guards against racing threads, so callers need no set-up
  // step.
  static JavaTypeTable table;
  return table;
}

const xercesc::DOMElement* FirstLocation(const xercesc::DOMElement& crawler) {
  for (const xercesc::DOMElement* child = crawler.getFirstElementChild(); child != nullptr;
       child = child->getNextElementSibling()) {
    if (WCompare(child->getTagName(), u"Location") == 0) return child;
  }
  return nullptr;
}

}  // namespace

std::optional<CrawlerTypeInfo> MakeJavaCrawlerType(int32_t id, const WString& name,
                                                   const xercesc::DOMElement& crawler) {
  const xercesc::DOMElement* location = FirstLocation(crawler);
  if (location == nullptr) {
    OutputToGeneralLog("Missing Location Element for Crawler %ls", name);
    return std::nullopt;
  }
  const xercesc::DOMNamedNodeMap* attributes = location->getAttributes();
  if (attributes == nullptr || attributes->getLength() == 0) {
    OutputToGeneralLog("Missing Location Attributes for Crawler %ls", name);
    return std::nullopt;
  }
  // Xerces gives an empty string for an absent attribute as well as for an empty one, so presence
  // is tested separately.
  if (!location->hasAttribute(u"Jar")) {
    OutputToGeneralLog("Missing Jar Attribute for Crawler %ls", name);
    return std::nullopt;
  }
  if (!location->hasAttribute(u"Class")) {
    OutputToGeneralLog("Missing Class Attribute for Crawler %ls", name);
    return std::nullopt;
  }
  const JavaCrawlerLocation found{location->getAttribute(u"Jar"), location->getAttribute(u"Class")};
  // A type nobody can crawl with is not offered.
  std::string whyNot;
  if (!JavaCrawlerImpl::CanMakeJavaObject(found.jar, found.className, whyNot)) {
    OutputToGeneralLog("Crawler %ls (type %d) is not available: %s", name, id, whyNot);
    return std::nullopt;
  }
  {
    JavaTypeTable& table = Table();
    // Locked only after the object test above, so lookups by other threads do not wait for Java
    // code. A second declaration of the same id overwrites the first.
    std::lock_guard guard(table.lock);
    table.types[id] = found;
  }
  CrawlerTypeInfo info;
  info.create = CreateJavaCrawler;
  info.load = LoadJavaCrawler;
  info.name = name;
  return info;
}

bool FindJavaCrawlerType(int32_t id, JavaCrawlerLocation& location) {
  JavaTypeTable& table = Table();
  std::lock_guard guard(table.lock);
  const auto found = table.types.find(id);
  if (found == table.types.end()) return false;
  // Copied under the lock, so the caller's value survives a later overwrite; on false it is left
  // untouched.
  location = found->second;
  return true;
}

}  // namespace Toveld
