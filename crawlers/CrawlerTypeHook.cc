/*
 * Routes the making of crawlers through one process-wide pointer to the installed hook, which is
 * borrowed and never deleted here. A scope puts its hook in and later restores the one it found.
 * Each of the three functions reads the pointer once and uses that copy for both the null test and
 * the call.
 */
#include "crawlers/CrawlerTypeHook.h"

#include <atomic>

#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

constexpr int32_t kCrawlerFileBuffer = 1024;
constexpr int32_t kDirectoryCrawlerType = 1;
constexpr int32_t kWebCrawlerType = 0;

std::atomic<CrawlerTypeHook*> currentHook{nullptr};

[[noreturn]] void UnknownType(int32_t type, const WString& name, CrawlerCollectionInterface* collection) {
  // Without a collection the message is logged with an empty name.
  const WString collectionName = collection != nullptr ? collection->GetName() : WString();
  OutputToGeneralLog("Unknown cralwer type %d in collection %ls", type, collectionName);
  throw ServerRuntimeError(kErrorUnknownCrawlerType, name, type);
}

}  // namespace

CrawlerTypeHookScope::CrawlerTypeHookScope(CrawlerTypeHook& hook)
    : hook_(&hook), previous_(currentHook.load(std::memory_order_acquire)) {
  // The earlier hook was saved in the initialiser list; storing first would make the scope
  // remember itself.
  currentHook.store(hook_, std::memory_order_release);
}

CrawlerTypeHookScope::~CrawlerTypeHookScope() {
  // The exchange needs a variable it may overwrite, and `hook_` is const. The earlier hook comes
  // back only if this scope's hook is still the current one.
  CrawlerTypeHook* self = hook_;
  currentHook.compare_exchange_strong(self, previous_, std::memory_order_acq_rel);
}

Ref<ICrawler> CreateCrawlerOfType(int32_t type, const WString& name, CrawlerCollectionInterface* collection) {
  CrawlerTypeHook* hook = currentHook.load(std::memory_order_acquire);
  if (hook == nullptr) UnknownType(type, name, collection);
  return hook->CreateCrawler(type, name, collection);
}

Ref<ICrawler> LoadCrawlerFromFolder(const Ref<Directory>& folder, const WString& name,
                                    CrawlerCollectionInterface* collection) {
  Ref<InputStream> stream = folder->OpenInput(name + u".crawler", kCrawlerFileBuffer);
  // Reading the number moves the stream on, so the hook gets it standing at the crawler's own
  // data. As the file comes before the hook test, a missing file is reported even when no hook is
  // installed.
  const auto type = static_cast<int32_t>(stream->ReadVInt());
  CrawlerTypeHook* hook = currentHook.load(std::memory_order_acquire);
  if (hook == nullptr) UnknownType(type, name, collection);
  return hook->LoadCrawler(type, stream, collection);
}

Ref<ICrawler> CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler, CrawlerCollectionInterface* collection) {
  CrawlerTypeHook* hook = currentHook.load(std::memory_order_acquire);
  if (hook == nullptr) {
    // The error names the type the crawler would have become, 0 or 1, while an installed hook
    // receives the crawler with its type unchanged.
    UnknownType(crawler.type == kDirectoryCrawlerType ? kDirectoryCrawlerType : kWebCrawlerType, crawler.name,
                collection);
  }
  return hook->CreateFirstReleaseCrawler(crawler, collection);
}

}  // namespace Toveld
