// CrawlerTypeHook: how a collection makes its crawlers by type number: a
// new crawler, a crawler restored from its ".crawler" file, and the
// crawlers that a settings file of the first release describes. The
// registry of crawler types installs itself here; until one is installed
// every type is unknown.
//
// An unknown type writes "Unknown cralwer type %d in collection %ls" (the
// type, the collection's name) to the general log and raises 10 (the
// crawler's name, the type).
//
// Hooks nest (as tests may): the newest scope's hook is the one used, and
// ending the scope brings back the one before (REQUIRES: scopes end in the
// reverse order they began). Installing must not race with the functions
// below; the hook itself is called from any thread.
#pragma once

#include <cstdint>

#include "collections/CollectionSettingsHost.h"
#include "collections/CrawlerCollectionInterface.h"
#include "crawlers/ICrawler.h"
#include "runtime/Directory.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class CrawlerTypeHook {
 public:
  virtual ~CrawlerTypeHook() = default;

  // A new crawler of the type with default settings, on `collection`.
  virtual Ref<ICrawler> CreateCrawler(int32_t type, const WString& name, CrawlerCollectionInterface* collection) = 0;
  // The crawler of the type restored from `stream`, which stands after the
  // type id of its ".crawler" file.
  virtual Ref<ICrawler> LoadCrawler(int32_t type, const Ref<InputStream>& stream,
                                    CrawlerCollectionInterface* collection) = 0;
  // A directory crawler (type 1) or web crawler (any other type) of a
  // settings file of the first release, with its settings.
  virtual Ref<ICrawler> CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler,
                                                  CrawlerCollectionInterface* collection) = 0;
};

class CrawlerTypeHookScope {
 public:
  explicit CrawlerTypeHookScope(CrawlerTypeHook& hook);
  ~CrawlerTypeHookScope();
  CrawlerTypeHookScope(const CrawlerTypeHookScope&) = delete;
  CrawlerTypeHookScope& operator=(const CrawlerTypeHookScope&) = delete;

 private:
  CrawlerTypeHook* const hook_;
  CrawlerTypeHook* const previous_;
};

// A new crawler through the hook; 10 when no hook is installed.
Ref<ICrawler> CreateCrawlerOfType(int32_t type, const WString& name, CrawlerCollectionInterface* collection);
// Reads the type id (VInt) of `name` + ".crawler" in `folder` (1024-byte
// buffer) and restores the crawler through the hook; 10 when no hook is
// installed. Raises the folder's and the stream's errors for a missing or
// short file.
Ref<ICrawler> LoadCrawlerFromFolder(const Ref<Directory>& folder, const WString& name,
                                    CrawlerCollectionInterface* collection);
// The first release's crawler through the hook; 10 when no hook is
// installed.
Ref<ICrawler> CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler, CrawlerCollectionInterface* collection);

}  // namespace Toveld
