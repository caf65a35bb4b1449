// CollectionSearchHost: the local collection as its search side reads it
// (SearchHost): every operation is the collection's own. A separate object
// because the collection's log-sink getter, which its crawlers and its
// attribute registry use, has another form than the search's.
//
// Owned by the collection, which it must not outlive. Thread-safety: as the
// collection.
#pragma once

#include <cstdint>
#include <vector>

#include "search/records/SearchHost.h"

namespace Toveld {

class CollectionImpl;

class CollectionSearchHost final : public SearchHost {
 public:
  explicit CollectionSearchHost(CollectionImpl& collection) : collection_(collection) {}

  WString GetName() override;
  LogSink& GetLogSink() override;
  void Acquire() override;
  void Release() override;
  int32_t GetMaxSearchThreads() override;
  bool GetWantRelatedWords() override;
  bool GetAutoRelatedFeedback() override;
  bool GetAllowEstimatedResultCount() override;
  bool GetUsesSentences() override;
  bool GetIndexNoiseWords() override;
  int32_t GetMinPassageLength() override;
  int32_t GetMaxPassageLength() override;
  int32_t GetExtraDataSize() override;
  IndexManager& GetIndexManager() override;
  AttributeAndFieldManager& GetAttributeManager() override;
  Ref<AttributeDefinition> GetAttribute(WStringView name) override;
  void CopyUrlMappings(std::vector<UrlMapping>& mappings) override;
  Ref<Directory> GetDirectory() override;
  SharedThreadPool& GetThreadPool() override;

 private:
  CollectionImpl& collection_;
};

}  // namespace Toveld
