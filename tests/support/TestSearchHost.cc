/*
 * Runs an IndexManager over partitions in a temporary folder and answers for the attributes, URL
 * mappings and use count that a search asks of its host. Calls into the manager are made under a
 * LogSinkScope on the host's own log. URL mappings have a lock of their own, so they can be
 * replaced while others copy them.
 */
#include "tests/support/TestSearchHost.h"

#include <filesystem>
#include <string>

#include "collections/documents/Document.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld::Testing {

TestSearchHost::TestSearchHost(int32_t partitions, WString name)
    : languages(WidenLatin1(TOVELD_BIN_DIR)), name_(std::move(name)) {
  // The manager receives a pointer to these settings, so they are filled in before it is created.
  settings.AttributeManager = &attributes;
  settings.System = &system;
  settings.AllowDuplicateDocuments = true;
  attributes.DefineReserved();
  pool.Start();
  directory_ = MakeRef<FSDirectory>(folder.WidePath(), false);
  std::vector<WString> paths;
  for (int32_t i = 0; i < partitions; ++i) {
    const std::string path = folder.Child("p" + std::to_string(i));
    std::filesystem::create_directories(path);
    paths.push_back(WidenLatin1(path));
  }
  LogSinkScope scope(&log);
  manager_ = std::make_unique<IndexManager>(&settings, pool);
  manager_->OpenPartitions(paths);
}

TestSearchHost::~TestSearchHost() {
  LogSinkScope scope(&log);
  // Dropped here rather than with the other members, so that the manager shuts down while the log
  // scope is still in force.
  manager_.reset();
}

int32_t TestSearchHost::AddDocument(const WString& text, const WString& url,
                                    const std::vector<std::pair<WString, WString>>& attributes, int32_t language) {
  auto* document = new Document(text.c_str(), language);
  document->AddStringAttribute(u"__url", url.c_str());
  for (const auto& [name, value] : attributes) document->AddStringAttribute(name.c_str(), value.c_str());
  LogSinkScope scope(&log);
  int32_t answer;
  try {
    answer = manager_->AddDocument(document);
  } catch (...) {
    // The document was not handed over, so it is released before the exception goes on to the
    // test.
    document->Release();
    throw;
  }
  // A refused document stays with the caller.
  if (answer != IndexManager::kAddAccepted) document->Release();
  return answer;
}

void TestSearchHost::Flush() {
  LogSinkScope scope(&log);
  manager_->Flush(false);
}

void TestSearchHost::SetUrlMappings(std::vector<UrlMapping> mappings) {
  std::lock_guard lock(mappingLock_);
  mappings_ = std::move(mappings);
}

void TestSearchHost::Acquire() {
  // Thrown before the count changes, so a refused caller has no use to give back.
  if (disabled_) throw ServerRuntimeError(kErrorCollectionDisabled, name_);
  ++uses_;
}

Ref<AttributeDefinition> TestSearchHost::GetAttribute(WStringView name) {
  Ref<AttributeDefinition> definition;
  if (!attributes.FindAttribute(name, definition)) throw ServerRuntimeError(kErrorNoSuchAttribute, WString(name));
  return definition;
}

void TestSearchHost::CopyUrlMappings(std::vector<UrlMapping>& mappings) {
  std::lock_guard lock(mappingLock_);
  // Appends, so entries already in the caller's list are kept.
  mappings.insert(mappings.end(), mappings_.begin(), mappings_.end());
}

}  // namespace Toveld::Testing
