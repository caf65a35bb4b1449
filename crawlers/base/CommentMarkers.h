// CommentMarkers: a crawler's store of HTML comment markers, the comments
// that open (start markers) and close (end markers) the regions of a page
// that are indexed, with their section of the crawler's filter file.
//
// Markers compare without regard to letter case. Nothing removes a
// marker while the store lives: reading a section adds to what is held.
//
// Section, written after "</Filters>":
//   <HtmlParserControl>\r\n
//   \t<Control StartComment="s1" EndComment="e1"/>\t<Control .../>
//   </HtmlParserControl>\r\n
// one element per pair of the i-th start and i-th end marker in the sets'
// iteration order, up to the shorter set (two pairs sharing an end marker
// hold one end marker). Values are UTF-8, XML-escaped.
//
// Thread-safety: every operation takes the store's lock.
#pragma once

#include <cstddef>
#include <unordered_set>

#include <xercesc/dom/DOMDocument.hpp>

#include "runtime/Mutex.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

class CommentMarkers {
 public:
  CommentMarkers();

  // Whether the comment text (`length` units) is a start or end marker.
  bool IsStartMarker(const WChar* text, size_t length);
  bool IsEndMarker(const WChar* text, size_t length);
  // True when there is a start marker (an empty one counts).
  bool HasStartMarkers();

  // Adds the markers of the first "HtmlParserControl" element of the
  // filter file: of each child "Control", its "StartComment" to the start
  // markers and its "EndComment" to the end markers (a missing attribute
  // adds the empty marker).
  void ReadSection(const xercesc::DOMDocument& document);
  // Writes the section.
  void WriteSection(OutputStream& out);

 private:
  struct NoCaseHash {
    size_t operator()(const WString& s) const;
  };
  struct NoCaseEqual {
    bool operator()(const WString& a, const WString& b) const { return EqualsNoCase(a, b); }
  };
  using MarkerSet = std::unordered_set<WString, NoCaseHash, NoCaseEqual>;

  Mutex lock_;
  MarkerSet start_;
  MarkerSet end_;
};

}  // namespace Toveld
