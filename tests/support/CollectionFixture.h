// CollectionFixture: a test fixture for local collections: a server tree
// (the general log in a temporary folder), the message catalogue, the
// language processors, a started shared pool installed as the process's,
// and a temporary folder that holds the collections' folders.
//
//   Ref<CollectionImpl> collection = Open(u"News");   // <temp>/News/
//   collection->AddDocument(MakeDocument(u"Some text.", u"http://a/"));
//
// Collections opened by a test must be gone before the fixture ends. The
// test's thread has no log sink of its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "collections/CollectionImpl.h"
#include "collections/documents/Document.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Ref.h"
#include "runtime/SharedPoolScope.h"
#include "runtime/Text.h"
#include "runtime/ThreadPoolThread.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld::Testing {

class CollectionFixture : public ::testing::Test {
 protected:
  CollectionFixture();
  ~CollectionFixture() override;

  // The folder of the collection `name` (without a trailing '/').
  WString FolderOf(const WString& name) const;
  // Opens (or creates) the collection `name` in FolderOf(name).
  Ref<CollectionImpl> Open(const WString& name = u"Test", int32_t id = 1);
  // A new text document with "__url" = `url` and then `attributes` in
  // order; the caller owns it.
  static Document* MakeDocument(const WString& text, const WString& url,
                                const std::vector<std::pair<WString, WString>>& attributes = {});
  // Adds the document to the collection and releases it when the
  // collection did not take it; the collection's answer.
  static int32_t Add(Collection& collection, Document* document);

  ScopedServerTree server;
  LanguageProcessorTable languages;
  SharedThreadPool pool{2, 1, 8, 2, 1000, 5};
  SharedPoolScope poolScope{pool};
  TempFolder folder;
};

}  // namespace Toveld::Testing
