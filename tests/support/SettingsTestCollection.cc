/*
 * Wires real settings, registry, index manager and settings file together, and stands in for the
 * collection that hosts them. The settings file and registry call back into this object, which
 * records the requests in public fields for tests to inspect. Save requests go on to the real
 * file, so a callback can write to the folder.
 */
#include "tests/support/SettingsTestCollection.h"

#include "index/PartitionInformation.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld::Testing {
namespace {

// The static's initialiser runs once, even if several threads make the first call.
SharedThreadPool& SharedPool() {
  // Left to the end of the process on purpose.
  static SharedThreadPool* pool = [] {
    auto* started = new SharedThreadPool(2, 1, 4, 2, 1000, 5);
    started->Start();
    return started;
  }();
  return *pool;
}

}  // namespace

// Members are built in declaration order, so `file` must stay declared after the registry and
// index it is given. `this->folder` is the member, which is set even when the parameter `folder`
// is null.
SettingsTestCollection::SettingsTestCollection(const WString& path, Ref<Directory> folder)
    : folder(folder ? folder : Ref<Directory>(MakeRef<FSDirectory>(path, false))),
      path(path),
      index(std::make_unique<IndexManager>(&settings.Index, SharedPool())),
      file({this->folder, path, u"Test", settings, registry, *index, *this, settingsLock}) {
  settings.Index.AttributeManager = &registry;
}

// Ends the index manager while the log, the settings and the registry still exist; by default the
// log would go first.
SettingsTestCollection::~SettingsTestCollection() { index.reset(); }

std::vector<WString> SettingsTestCollection::PartitionPaths() {
  std::vector<PartitionInformation> information;
  index->GetPartitionInformation(information);
  std::vector<WString> paths;
  for (const PartitionInformation& partition : information) paths.push_back(partition.location);
  return paths;
}

// Counted before the save, so a save that throws still shows as a request.
void SettingsTestCollection::SaveSettings() {
  ++saveRequests;
  file.Save();
}

void SettingsTestCollection::SaveInternedValues() {
  ++valueSaveRequests;
  file.SaveValues();
}

std::vector<WString> SettingsTestCollection::GetCrawlerNames() {
  std::vector<WString> names;
  for (const Crawler& crawler : crawlers) names.push_back(crawler.name);
  return names;
}

// A failing name throws before the table changes. A loaded one is entered before the save, so
// GetCrawlerNames() already lists it when the file is written.
void SettingsTestCollection::LoadCrawler(const WString& name) {
  if (unloadable.count(name) != 0) throw ServerRuntimeError(kErrorFileNotFound, name + u".crawler");
  crawlers.push_back({name, true});
  if (saveWhenCrawlerLoads) SaveSettings();
}

void SettingsTestCollection::AddUnloadedCrawler(const WString& name) { crawlers.push_back({name, false}); }

void SettingsTestCollection::CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler) {
  created.push_back(crawler);
  crawlers.push_back({crawler.name, true});
}

}  // namespace Toveld::Testing
