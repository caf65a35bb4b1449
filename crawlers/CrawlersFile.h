// CrawlersFile: reads crawlers.xml, which declares the Java crawler types.
//
//   <Crawler TypeID="150" Name="Mail" Type="Java">
//     <Location Jar="mail.jar" Class="com.example.MailCrawler"/>
//   </Crawler>
//
// "Crawler" elements are found anywhere in the document, in document order.
// TypeID, Name and Type are required; the id is the leading decimal digits
// of TypeID (no digits is 0); Type must be "Java" and the id 100 to 199.
// Each problem writes its line to the general log and skips the entry; a
// parse error is logged and the entries read before it are handed over.
// Nothing is thrown.
#pragma once

#include <cstdint>
#include <functional>

#include <xercesc/dom/DOMElement.hpp>

#include "runtime/Text.h"

namespace Toveld {

class CrawlersFile {
 public:
  // One accepted Java type: its id, its name and its "Crawler" element
  // (valid only during the call).
  using TypeHandler = std::function<void(int32_t id, const WString& name, const xercesc::DOMElement& crawler)>;

  // Reads the file at `path` (which exists).
  static void Read(const WString& path, const TypeHandler& onType);
};

}  // namespace Toveld
