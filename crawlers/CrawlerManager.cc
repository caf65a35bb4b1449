/*
 * Keeps the table of crawler types and makes crawlers by looking up a type's function and calling
 * it. Requests come either straight to the manager or from collections through the nested hook,
 * which only forwards them. Instance fills the table before handing the manager out; the
 * constructor installs the hook but loads no types. Lookup and the call of the found function
 * share one hold of the lock, so a reload cannot remove a function while it runs.
 */
#include "crawlers/CrawlerManager.h"

#include <optional>

#include "crawlers/CrawlersFile.h"
#include "crawlers/java/JavaCrawlerTypes.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"

namespace Toveld {
namespace {

constexpr int32_t kDirectoryCrawlerType = 1;
constexpr int32_t kWebCrawlerType = 0;

ProcessWide<CrawlerManager> instance;

}  // namespace

// How collections reach the registry.
class CrawlerManager::Hook final : public CrawlerTypeHook {
 public:
  explicit Hook(CrawlerManager& manager) : manager_(manager) {}

  Ref<ICrawler> CreateCrawler(int32_t type, const WString& name, CrawlerCollectionInterface* collection) override {
    return manager_.CreateCrawler(type, name, collection);
  }
  Ref<ICrawler> LoadCrawler(int32_t type, const Ref<InputStream>& stream,
                            CrawlerCollectionInterface* collection) override {
    return manager_.LoadCrawlerOfType(type, stream, collection);
  }
  Ref<ICrawler> CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler,
                                          CrawlerCollectionInterface* collection) override {
    return manager_.CreateFirstReleaseCrawler(crawler, collection);
  }

 private:
  CrawlerManager& manager_;
};

CrawlerManager& CrawlerManager::Instance() {
  CrawlerManager& manager = instance.Get();
  // Asked on every call, not just the first, so that the types come back after ResetForTesting has
  // dropped them.
  manager.EnsureLoaded();
  return manager;
}

void CrawlerManager::Destroy() { instance.Destroy(); }

// The hook must exist before the scope installs it. The members are declared in that order, so on
// destruction the scope goes first and the hook is uninstalled before it is deleted.
CrawlerManager::CrawlerManager()
    : hook_(std::make_unique<Hook>(*this)), hookScope_(std::make_unique<CrawlerTypeHookScope>(*hook_)) {}

// Defined here because the unique_ptr to Hook needs the complete class to delete it.
CrawlerManager::~CrawlerManager() = default;

void CrawlerManager::EnsureLoaded() {
  MutexGuard guard(lock_);
  if (!loaded_) LoadCrawlerTypes();
}

void CrawlerManager::LoadCrawlerTypes() {
  // Set first: a registration that asks for the registry does not start a
  // second load, and a load that fails is not retried before Reload.
  loaded_ = true;
  // Built-in types go in first, so a type from crawlers.xml with id 1 replaces the directory type
  // in `types_`; the built-in maker in `firstRelease_` stays.
  for (BuiltInCrawlerType& type : BuiltInCrawlerTypes()) {
    if (type.createFirstRelease) firstRelease_[type.id] = std::move(type.createFirstRelease);
    RegisterType(type.id, std::move(type.info));
  }
  const WString path = ServerDirectories::Instance().GetConfDir() + u"crawlers.xml";
  if (!FileExists(NativePath(path))) {
    OutputToGeneralLog("No custom crawlers found.");
    return;
  }
  CrawlersFile::Read(path, [this](int32_t id, const WString& name, const xercesc::DOMElement& crawler) {
    if (std::optional<CrawlerTypeInfo> type = MakeJavaCrawlerType(id, name, crawler)) {
      RegisterType(id, std::move(*type));
    }
  });
}

void CrawlerManager::RegisterType(int32_t id, CrawlerTypeInfo info) {
  // Taken again on the same thread during a load, which relies on the lock being re-entrant.
  MutexGuard guard(lock_);
  types_[id] = std::move(info);
}

Ref<ICrawler> CrawlerManager::CreateCrawler(int32_t type, const WString& name,
                                            CrawlerCollectionInterface* collection) {
  // Checked before the lookup, so a bad name raises its own error even when the type is unknown
  // too.
  RequirePlainCrawlerName(name);
  MutexGuard guard(lock_);
  const auto found = types_.find(type);
  // A type registered without this function counts as unknown. The next line uses `found`
  // unchecked and so depends on the raise not returning.
  if (found == types_.end() || !found->second.create) RaiseUnknownCrawlerType(type, name, collection);
  return found->second.create(type, name, collection);
}

Ref<ICrawler> CrawlerManager::LoadCrawler(const Ref<Directory>& folder, const WString& name,
                                          CrawlerCollectionInterface* collection) {
  int32_t type = 0;
  // The file is opened and its type number obtained before the lock is taken; the type's function
  // then reads the rest under the lock.
  Ref<InputStream> stream = OpenCrawlerFile(folder, name, type);
  MutexGuard guard(lock_);
  const auto found = types_.find(type);
  if (found == types_.end() || !found->second.load) RaiseUnknownCrawlerType(type, name, collection);
  return found->second.load(stream, collection);
}

Ref<ICrawler> CrawlerManager::LoadCrawlerOfType(int32_t type, const Ref<InputStream>& stream,
                                                CrawlerCollectionInterface* collection) {
  MutexGuard guard(lock_);
  const auto found = types_.find(type);
  // The hook call brings no crawler name, so the error carries an empty one.
  if (found == types_.end() || !found->second.load) RaiseUnknownCrawlerType(type, WString(), collection);
  return found->second.load(stream, collection);
}

Ref<ICrawler> CrawlerManager::CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler,
                                                        CrawlerCollectionInterface* collection) {
  RequirePlainCrawlerName(crawler.name);
  // Any type other than 1 becomes a web crawler: 7 is looked up as 0.
  const int32_t type = crawler.type == kDirectoryCrawlerType ? kDirectoryCrawlerType : kWebCrawlerType;
  MutexGuard guard(lock_);
  const auto found = firstRelease_.find(type);
  if (found == firstRelease_.end() || types_.count(type) == 0) RaiseUnknownCrawlerType(type, crawler.name, collection);
  return found->second(crawler, collection);
}

void CrawlerManager::GetAvailableCrawlers(std::vector<NameIdPair>& crawlers) {
  MutexGuard guard(lock_);
  crawlers.clear();
  crawlers.reserve(types_.size());
  for (const auto& [id, info] : types_) crawlers.push_back({info.name, id});
}

void CrawlerManager::Reload() {
  // Held across both steps, so no other thread finds the table empty between the drop and the
  // load.
  MutexGuard guard(lock_);
  DropTypes();
  LoadCrawlerTypes();
}

void CrawlerManager::ResetForTesting() {
  MutexGuard guard(lock_);
  DropTypes();
}

void CrawlerManager::DropTypes() {
  // The flag must fall together with the maps; if it stayed true, EnsureLoaded would leave the
  // registry empty.
  types_.clear();
  firstRelease_.clear();
  loaded_ = false;
}

}  // namespace Toveld
