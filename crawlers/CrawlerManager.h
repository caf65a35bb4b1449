// CrawlerManager: the process-wide registry of crawler types.
//
// Each type has a number, a display name and the functions that make a new
// crawler of it and restore one from its ".crawler" file. Loading the types
// registers the built-in types (BuiltInCrawlerTypes.h), then the Java types
// of crawlers.xml in the configuration folder (CrawlersFile.h,
// JavaCrawlerTypes.h); without the file it writes "No custom crawlers
// found." to the general log. A later registration of an id replaces the
// earlier one. Problems of crawlers.xml never fail a call: they are logged
// and the entry is skipped.
//
// The registry is how collections make their crawlers: while it lives it
// is the process's crawler-type hook (collections/CrawlerTypeHook.h).
// Making or restoring a crawler of a type that is not registered writes
// "Unknown cralwer type <type> in collection <name>" to the general log and
// raises 10 (crawler name, type); a crawler name that is not a plain file
// name raises 66 before any file is touched.
//
// Process-wide: created, and the types first loaded, by the first
// Instance; a thread that asks while another loads waits for that load, so
// crawlers.xml is read once. Destroyed only by Destroy, which the server's
// stop sequence calls once the collections (and so their crawlers) are
// gone; nothing goes at exit (ProcessWide.h).
//
// Thread-safety: one re-entrant lock serializes registration, creating and
// restoring crawlers (the types' functions run under it), listing and
// reloading; registrations made while loading take it again on the same
// thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "collections/CrawlerTypeHook.h"
#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "collections/settings/CollectionSettingsHost.h"
#include "crawlers/BuiltInCrawlerTypes.h"
#include "crawlers/base/CrawlerTypeInfo.h"
#include "crawlers/interfaces/ICrawler.h"
#include "runtime/Directory.h"
#include "runtime/Mutex.h"
#include "runtime/ProcessWide.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "runtime/XMLPlatformScope.h"

namespace Toveld {

class CrawlerManager {
 public:
  static CrawlerManager& Instance();
  // Destroys the registry; the next Instance makes a new one. REQUIRES: no
  // collection makes or restores a crawler any more.
  static void Destroy();

  // Enters the type, replacing any type of that id.
  void RegisterType(int32_t id, CrawlerTypeInfo info);
  // A new crawler of the type.
  Ref<ICrawler> CreateCrawler(int32_t type, const WString& name, CrawlerCollectionInterface* collection);
  // The crawler `name` restored from its ".crawler" file in `folder`; the
  // folder's and the stream's errors pass to the caller.
  Ref<ICrawler> LoadCrawler(const Ref<Directory>& folder, const WString& name,
                            CrawlerCollectionInterface* collection);
  // Replaces `crawlers` by the registered types, ascending by id.
  void GetAvailableCrawlers(std::vector<NameIdPair>& crawlers);
  // Drops every type and loads the types again (crawlers.xml as it is now).
  // Crawlers that exist keep working.
  void Reload();

  // Drops every type, so that the next Instance loads them again. For
  // tests.
  void ResetForTesting();

  ~CrawlerManager();
  CrawlerManager(const CrawlerManager&) = delete;
  CrawlerManager& operator=(const CrawlerManager&) = delete;

 private:
  class Hook;
  friend class ProcessWide<CrawlerManager>;

  CrawlerManager();

  // Loads the types unless they are loaded.
  void EnsureLoaded();
  // REQUIRES: lock_ held.
  void LoadCrawlerTypes();
  // Forgets every type and that they were loaded. REQUIRES: lock_ held.
  void DropTypes();
  // The crawler of the type restored from the rest of its file.
  Ref<ICrawler> LoadCrawlerOfType(int32_t type, const Ref<InputStream>& stream, CrawlerCollectionInterface* collection);
  // A built-in type's crawler of a settings file of the first release.
  Ref<ICrawler> CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler, CrawlerCollectionInterface* collection);

  // Keeps the XML library up for the registry's life; destroyed last.
  XMLPlatformScope xml_;
  Mutex lock_;
  bool loaded_ = false;                        // guarded by lock_
  std::map<int32_t, CrawlerTypeInfo> types_;   // guarded by lock_
  // The built-in types' makers of first-release crawlers, by id. Guarded
  // by lock_.
  std::map<int32_t, BuiltInCrawlerType::FirstReleaseFunction> firstRelease_;
  std::unique_ptr<Hook> hook_;
  std::unique_ptr<CrawlerTypeHookScope> hookScope_;
};

}  // namespace Toveld
