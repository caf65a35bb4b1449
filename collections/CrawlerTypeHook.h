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
// Crawler names become file names in the collection folder: a name that is
// not a plain file name (IsPlainFileName) is refused with 66 before any file
// is touched, and so is a new crawler's name with an unpaired surrogate (a
// name read from a file is taken as it was).
//
// Hooks nest (as tests may): the newest scope's hook is the one used, and
// ending the scope brings back the one before (REQUIRES: scopes end in the
// reverse order they began). Installing must not race with the functions
// below; the hook itself is called from any thread.
#pragma once

#include <cstdint>

#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "collections/settings/CollectionSettingsHost.h"
#include "crawlers/interfaces/ICrawler.h"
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

// Raises 66 (the name) when `name` is not a plain file name.
void RequirePlainCrawlerName(const WString& name);
// Writes "Unknown cralwer type ..." and raises 10 for crawler `name` of
// `collection` (which may be null).
[[noreturn]] void RaiseUnknownCrawlerType(int32_t type, const WString& name, CrawlerCollectionInterface* collection);
// Opens `name` + ".crawler" in `folder` (1024-byte buffer) and reads its
// type id into `type`; the stream stands after it. Raises 66 for a name
// that is not plain, and the folder's and the stream's errors for a
// missing or short file.
Ref<InputStream> OpenCrawlerFile(const Ref<Directory>& folder, const WString& name, int32_t& type);

// A new crawler through the hook (66 for a name that is not plain or holds
// an unpaired surrogate); 10 when no hook is installed.
Ref<ICrawler> CreateCrawlerOfType(int32_t type, const WString& name, CrawlerCollectionInterface* collection);
// Reads the type id of the crawler's file (OpenCrawlerFile) and restores
// the crawler through the hook; 10 when no hook is installed.
Ref<ICrawler> LoadCrawlerFromFolder(const Ref<Directory>& folder, const WString& name,
                                    CrawlerCollectionInterface* collection);
// The first release's crawler through the hook (66 for a name that is not
// plain); 10 when no hook is installed.
Ref<ICrawler> CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler, CrawlerCollectionInterface* collection);

}  // namespace Toveld
