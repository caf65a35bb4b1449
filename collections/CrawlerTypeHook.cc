/*
 * Keeps one process-wide pointer to the hook that makes crawlers, and sends three kinds of request
 * through it: a new crawler, one read from its file, and one described by first-release settings.
 * Each checks the name first, then reads the pointer once and works with that copy, raising the
 * unknown-type error when it is null.
 */
#include "collections/CrawlerTypeHook.h"

#include <atomic>

#include "runtime/ClientText.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

constexpr int32_t kCrawlerFileBuffer = 1024;
constexpr int32_t kDirectoryCrawlerType = 1;
constexpr int32_t kWebCrawlerType = 0;

std::atomic<CrawlerTypeHook*> currentHook{nullptr};

}  // namespace

void RequirePlainCrawlerName(const WString& name) {
  if (!IsPlainFileName(name)) throw ServerRuntimeError(kErrorBadCrawlerName, name);
}

void RaiseUnknownCrawlerType(int32_t type, const WString& name, CrawlerCollectionInterface* collection) {
  const WString collectionName = collection != nullptr ? collection->GetName() : WString();
  OutputToGeneralLog("Unknown cralwer type %d in collection %ls", type, collectionName);
  throw ServerRuntimeError(kErrorUnknownCrawlerType, name, type);
}

Ref<InputStream> OpenCrawlerFile(const Ref<Directory>& folder, const WString& name, int32_t& type) {
  RequirePlainCrawlerName(name);
  Ref<InputStream> stream = folder->OpenInput(name + u".crawler", kCrawlerFileBuffer);
  // Reading the id moves the stream on, so it is handed out through `type`; the hook gets the same
  // stream and reads on from there.
  type = static_cast<int32_t>(stream->ReadVInt());
  return stream;
}

// Saves the hook before replacing it. With A installed and then B, B's scope holds A and A's holds
// null, so ending B and then A leads back to null.
CrawlerTypeHookScope::CrawlerTypeHookScope(CrawlerTypeHook& hook)
    : hook_(&hook), previous_(currentHook.load(std::memory_order_acquire)) {
  currentHook.store(hook_, std::memory_order_release);
}

CrawlerTypeHookScope::~CrawlerTypeHookScope() {
  // A failed exchange overwrites its first argument, hence the local copy. The pointer is put back
  // only while this scope's hook is the current one.
  CrawlerTypeHook* self = hook_;
  currentHook.compare_exchange_strong(self, previous_, std::memory_order_acq_rel);
}

Ref<ICrawler> CreateCrawlerOfType(int32_t type, const WString& name, CrawlerCollectionInterface* collection) {
  RequirePlainCrawlerName(name);
  // A name on disk lists back as it was only without lone surrogates:
  // deleting the collection would leave the crawler's files behind.
  if (HasUnpairedSurrogate(name)) throw ServerRuntimeError(kErrorBadCrawlerName, name);
  CrawlerTypeHook* hook = currentHook.load(std::memory_order_acquire);
  // Does not return, so the hook is not null below.
  if (hook == nullptr) RaiseUnknownCrawlerType(type, name, collection);
  return hook->CreateCrawler(type, name, collection);
}

Ref<ICrawler> LoadCrawlerFromFolder(const Ref<Directory>& folder, const WString& name,
                                    CrawlerCollectionInterface* collection) {
  int32_t type = 0;
  // Opened before the hook is looked up: the error for an unknown type needs the number from the
  // file.
  Ref<InputStream> stream = OpenCrawlerFile(folder, name, type);
  CrawlerTypeHook* hook = currentHook.load(std::memory_order_acquire);
  if (hook == nullptr) RaiseUnknownCrawlerType(type, name, collection);
  return hook->LoadCrawler(type, stream, collection);
}

Ref<ICrawler> CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler, CrawlerCollectionInterface* collection) {
  RequirePlainCrawlerName(crawler.name);
  CrawlerTypeHook* hook = currentHook.load(std::memory_order_acquire);
  if (hook == nullptr) {
    // Only the error uses this folded number: a record of type 7 is reported as 0, while an
    // installed hook gets the record unchanged.
    const int32_t type = crawler.type == kDirectoryCrawlerType ? kDirectoryCrawlerType : kWebCrawlerType;
    RaiseUnknownCrawlerType(type, crawler.name, collection);
  }
  return hook->CreateFirstReleaseCrawler(crawler, collection);
}

}  // namespace Toveld
