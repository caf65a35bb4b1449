/*
 * Passes each call of the search side straight on to a method of the collection and hands back its
 * answer. Nothing is cached or checked here, so a setting changed between two calls shows at the
 * second one, and an error raised by the collection reaches the search as it is.
 */
#include "collections/CollectionSearchHost.h"

#include "collections/CollectionImpl.h"

namespace Toveld {

WString CollectionSearchHost::GetName() { return collection_.GetName(); }
// The collection's result is dereferenced without a null test, so a sink must be in place before a
// search asks for it.
LogSink& CollectionSearchHost::GetLogSink() { return *collection_.GetLogSink(); }
// Uses are counted by the collection alone; this object keeps no count, so an Acquire that
// succeeded must be matched by one Release.
void CollectionSearchHost::Acquire() { collection_.Acquire(); }
void CollectionSearchHost::Release() { collection_.Release(); }
int32_t CollectionSearchHost::GetMaxSearchThreads() { return collection_.GetMaxSearchThreads(); }
bool CollectionSearchHost::GetWantRelatedWords() { return collection_.GetWantRelatedWords(); }
bool CollectionSearchHost::GetAutoRelatedFeedback() { return collection_.GetAutoRelatedFeedback(); }
bool CollectionSearchHost::GetAllowEstimatedResultCount() { return collection_.GetAllowEstimatedResultCount(); }
bool CollectionSearchHost::GetUsesSentences() { return collection_.GetUsesSentences(); }
bool CollectionSearchHost::GetIndexNoiseWords() { return collection_.GetIndexNoiseWords(); }
int32_t CollectionSearchHost::GetMinPassageLength() { return collection_.GetMinPassageLength(); }
int32_t CollectionSearchHost::GetMaxPassageLength() { return collection_.GetMaxPassageLength(); }
int32_t CollectionSearchHost::GetExtraDataSize() { return collection_.GetExtraDataSize(); }
IndexManager& CollectionSearchHost::GetIndexManager() { return collection_.GetIndexManager(); }
AttributeAndFieldManager& CollectionSearchHost::GetAttributeManager() {
  return *collection_.GetAttributeAndFieldManager();
}
Ref<AttributeDefinition> CollectionSearchHost::GetAttribute(WStringView name) { return collection_.GetAttribute(name); }
// The vector goes on as it came: nothing is cleared here.
void CollectionSearchHost::CopyUrlMappings(std::vector<UrlMapping>& mappings) {
  collection_.CopyUrlMappings(mappings);
}
Ref<Directory> CollectionSearchHost::GetDirectory() { return collection_.GetDirectory(); }
SharedThreadPool& CollectionSearchHost::GetThreadPool() { return collection_.GetThreadPool(); }

}  // namespace Toveld
