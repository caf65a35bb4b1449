// The counted initialisation of the XML parser library: nested scopes keep
// it usable until the outermost ends, and a new scope after that works
// again.
#include "runtime/XMLPlatformScope.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "runtime/Text.h"

namespace Toveld {
namespace {

// The root element's name of a small document, parsed from memory.
WString RootName() {
  static const std::string text = "<Root><Child/></Root>";
  xercesc::XercesDOMParser parser;
  const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "test");
  parser.parse(source);
  return WString(parser.getDocument()->getDocumentElement()->getTagName());
}

TEST(XMLPlatformScope, NestedScopesKeepTheLibraryUntilTheOutermostEnds) {
  {
    XMLPlatformScope outer;
    { XMLPlatformScope inner; }
    EXPECT_EQ(RootName(), u"Root");
  }
  XMLPlatformScope again;
  EXPECT_EQ(RootName(), u"Root");
}

TEST(XMLPlatformScopeStress, ScopesBeginAndEndOnManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 20; ++i) {
        XMLPlatformScope scope;
        EXPECT_EQ(RootName(), u"Root");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
}  // namespace Toveld
