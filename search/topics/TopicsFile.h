// TopicsFile: reads a collection's topic tree file, "topics.xml".
//
//   <Topics Root="All subjects">        the root topic's name; with several
//                                       such elements the last one wins
//   <Topic id="12">                     one topic, id in decimal
//     <Name>Sports</Name>               its name (the first text child)
//     <SuperTopic>0</SuperTopic>        its parent's id, in decimal
//   </Topic>
//
// Elements are found by tag name anywhere in the document; other children
// of a Topic are ignored, and a later Name or SuperTopic overrides an
// earlier one. An id, name or parent that is absent or empty is missing.
//
// Read reports what it finds to its handlers, in document order, and logs
// the rest to the general log: a Topic without attributes ("Topic in
// Topics.xml has no information."), a Topic with a missing part (one line
// naming the topic and the missing parts; the element is skipped), parse
// errors ("Error parsing 'topics.xml' message: ..."), and an error that ends
// the reading (a DOM error, or any other exception, the handlers' included);
// what was reported before such an error stands. Read never throws.
//
// Thread-safety: Read may run on any thread; it initialises the XML parser
// library for its parse (XMLPlatformScope).
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld {

class TopicsFile {
 public:
  static constexpr WStringView kFileName = u"topics.xml";

  // One complete Topic element.
  struct Entry {
    int32_t id;
    int32_t parentId;
    WString name;
  };
  using RootHandler = std::function<void(const WString& name)>;
  using TopicHandler = std::function<void(const Entry& entry)>;

  // Parses `folder`'s topics.xml. REQUIRES: the file exists.
  static void Read(Directory& folder, const RootHandler& onRoot, const TopicHandler& onTopic);
};

}  // namespace Toveld
