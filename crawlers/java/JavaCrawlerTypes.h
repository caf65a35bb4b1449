// JavaCrawlerTypes: the crawler types that crawlers.xml declares, each a
// Java class in a jar of the crawlers folder.
//
// MakeJavaCrawlerType takes the first "Location" child of the type's
// "Crawler" element; without one, without attributes on it, or without
// "Jar" or "Class", it writes "Missing Location Element for Crawler <name>",
// "Missing Location Attributes ...", "Missing Jar Attribute ..." or
// "Missing Class Attribute ..." to the general log and gives no type.
// When a VM runs and no crawler object of the class can be made from the
// jar (a missing or damaged jar, a class that cannot be loaded or made or is
// no CustomCrawler), it writes "Crawler <name> (type <id>) is not
// available: " and the cause to the general log and gives no type: the
// type is not offered, and making a crawler of it fails as for an unknown
// type. Otherwise it enters {jar, class} for the id in the Java type table
// and gives the type's entry for the registry (CrawlerManager.h), with the
// Java crawler's create and load functions (JavaCrawlerImpl.h).
//
// The table lives for the whole process and is never emptied: an id whose
// entry leaves crawlers.xml keeps its jar and class here after a reload of
// the registry, but is no longer registered.
//
// Thread-safety: the table has a lock of its own; any thread may use it.
#pragma once

#include <cstdint>
#include <optional>

#include <xercesc/dom/DOMElement.hpp>

#include "crawlers/base/CrawlerTypeInfo.h"
#include "runtime/Text.h"

namespace Toveld {

struct JavaCrawlerLocation {
  WString jar;        // relative to the crawlers folder
  WString className;  // fully qualified

  friend bool operator==(const JavaCrawlerLocation&, const JavaCrawlerLocation&) = default;
};

// The registry's entry for Java type `id`, declared by the "Crawler"
// element `crawler` under `name`; none when the type is not offered.
std::optional<CrawlerTypeInfo> MakeJavaCrawlerType(int32_t id, const WString& name,
                                                   const xercesc::DOMElement& crawler);

// The jar and class of Java type `id`; false when the table has no entry.
bool FindJavaCrawlerType(int32_t id, JavaCrawlerLocation& location);

}  // namespace Toveld
