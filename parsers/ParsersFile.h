// ParsersFile: reads parsers.xml, which maps MIME types to a parser library
// and factory ("MimeMap") and file extensions to MIME types
// ("ExtensionMap").
//
// Elements are found by tag name anywhere in the document, in document
// order; the root is not checked. Names are matched exactly as spelled,
// "CoumpoundDocument" and "IDocumenParser2" included; values are read
// whole. An element that lacks a required attribute is logged with
// "(Unknown)" in its place and skipped. Every problem goes to the general
// log; nothing is thrown. What was handed over before an error stays.
#pragma once

#include <functional>

#include "runtime/Text.h"

namespace Toveld {

class ParsersFile {
 public:
  struct MimeMap {
    WString mimeType;     // "MimeType", as written
    WString dllName;      // "DLLName"
    WString factoryName;  // "FactoryName"
    bool compound;        // "CoumpoundDocument" present, whatever its value
    bool second;          // "IDocumenParser2" present, whatever its value
  };
  using MimeMapHandler = std::function<void(const MimeMap&)>;
  // (extension without the dot, MIME type), both as written.
  using ExtensionMapHandler = std::function<void(const WString& extension, const WString& mimeType)>;

  // Reads the file at `path`: every complete "MimeMap" to `onMimeMap`, then
  // every complete "ExtensionMap" to `onExtensionMap`.
  static void Read(const WString& path, const MimeMapHandler& onMimeMap, const ExtensionMapHandler& onExtensionMap);
};

}  // namespace Toveld
