/*
 * Turns calls on a collection held by another server into requests, each sent and answered before
 * the method returns. Setters and commands go through Send, which writes the arguments and then
 * takes the reply's single result word; getters go through Exchange with a reader that fills a
 * local or the caller's object. The order in which a lambda writes its arguments is the wire
 * format, so it has to match what the other server reads. The crawler proxies are the one state
 * that changes after construction, and their lock covers the map alone, not the exchanges.
 */
#include "collections/remote/RemoteCollectionImpl.h"

#include <utility>

#include "collections/remote/RemoteDirCrawlerImpl.h"
#include "collections/remote/RemoteOperationCodes.h"
#include "collections/remote/RemoteRecords.h"
#include "runtime/Format.h"

namespace Toveld {

using Util::iXDR_Stream;
using Util::oXDR_Stream;

// What AddDocument answers: the document is not added.
constexpr int32_t kDocumentNotAdded = 3;

// The members are initialised in the order the class declares them, endpoint_ first. `host` has
// been moved from by the time path_ is built, so the text is read back from the endpoint: host
// "alpha" and port 9000 give "alpha:9000". Declaring path_ before endpoint_ would break this.
RemoteCollectionImpl::RemoteCollectionImpl(WString host, int32_t port, WString name, uint32_t handle,
                                           SocketPool& pool)
    : endpoint_(std::move(host), port, handle, pool),
      name_(std::move(name)),
      path_(FormatWide(u"%ls:%d", endpoint_.host(), port)) {}

void RemoteCollectionImpl::SendText(uint32_t code, const WString& text) {
  // Capturing by reference is enough here and in the other lambdas, because Exchange runs the
  // writer and the reader before it returns.
  Send(code, [&](oXDR_Stream& out) { out.WriteString(text); });
}

void RemoteCollectionImpl::SendInt(uint32_t code, int32_t value) {
  Send(code, [&](oXDR_Stream& out) { WriteInt(out, value); });
}

void RemoteCollectionImpl::SendBool(uint32_t code, bool value) {
  Send(code, [&](oXDR_Stream& out) { WriteBool(out, value); });
}

// For codes whose reply is exactly one integer. A code with a longer reply would leave words
// unread on a connection that goes back to the pool, and the next request on it would start in the
// middle of that reply.
int32_t RemoteCollectionImpl::GetInt(uint32_t code) {
  int32_t value = 0;
  Exchange(code, NoArguments, [&](iXDR_Stream& in) { in.ReadInt(value); });
  return value;
}

bool RemoteCollectionImpl::GetBool(uint32_t code) {
  bool value = false;
  Exchange(code, NoArguments, [&](iXDR_Stream& in) { in.ReadBool(value); });
  return value;
}

void RemoteCollectionImpl::SetDescription(const WString& description) { SendText(kSetDescription, description); }

// The pointer is not looked at, so a null document gets the same answer as a real one.
int32_t RemoteCollectionImpl::AddDocument(IDocumentBase*) { return kDocumentNotAdded; }

void RemoteCollectionImpl::RemoveDocument(const WString& url) { SendText(kRemoveDocument, url); }

void RemoteCollectionImpl::GetLanguages(std::vector<int32_t>& languages) {
  Exchange(kGetLanguages, NoArguments, [&](iXDR_Stream& in) { ReadIntList(in, languages); });
}

// None of these settings is cached: each getter is a round trip, and two getters in a row may see
// different states if someone changes the collection in between. Values are sent as given, without
// a range check on this side.
int32_t RemoteCollectionImpl::GetMaxDocumentAge() { return GetInt(kGetMaxDocumentAge); }
void RemoteCollectionImpl::SetMaxDocumentAge(int32_t days) { SendInt(kSetMaxDocumentAge, days); }
int32_t RemoteCollectionImpl::GetNumberOfPartitions() { return GetInt(kGetNumberOfPartitions); }
int32_t RemoteCollectionImpl::GetMaxSearchThreads() { return GetInt(kGetMaxSearchThreads); }
bool RemoteCollectionImpl::GetWantRelatedWords() { return GetBool(kGetWantRelatedWords); }
bool RemoteCollectionImpl::GetAutoRelatedFeedback() { return GetBool(kGetAutoRelatedFeedback); }
bool RemoteCollectionImpl::GetUsesSentences() { return GetBool(kGetUsesSentences); }
int32_t RemoteCollectionImpl::GetExtraDataSize() { return GetInt(kGetExtraDataSize); }
bool RemoteCollectionImpl::GetIndexNoiseWords() { return GetBool(kGetIndexNoiseWords); }
bool RemoteCollectionImpl::GetAllowDuplicateDocuments() { return GetBool(kGetAllowDuplicateDocuments); }
void RemoteCollectionImpl::SetAllowDuplicateDocuments(bool value) { SendBool(kSetAllowDuplicateDocuments, value); }
void RemoteCollectionImpl::SetIndexNoiseWords(bool value) { SendBool(kSetIndexNoiseWords, value); }
void RemoteCollectionImpl::SetMaxSearchThreads(int32_t value) { SendInt(kSetMaxSearchThreads, value); }
void RemoteCollectionImpl::SetWantRelatedWords(bool value) { SendBool(kSetWantRelatedWords, value); }
void RemoteCollectionImpl::SetAutoRelatedFeedback(bool value) { SendBool(kSetAutoRelatedFeedback, value); }
void RemoteCollectionImpl::SetUsesSentences(bool value) { SendBool(kSetUsesSentences, value); }
void RemoteCollectionImpl::SetExtraDataSize(int32_t value) { SendInt(kSetExtraDataSize, value); }
int32_t RemoteCollectionImpl::GetMinPassageLength() { return GetInt(kGetMinPassageLength); }
int32_t RemoteCollectionImpl::GetMaxPassageLength() { return GetInt(kGetMaxPassageLength); }
void RemoteCollectionImpl::SetMinPassageLength(int32_t value) { SendInt(kSetMinPassageLength, value); }
void RemoteCollectionImpl::SetMaxPassageLength(int32_t value) { SendInt(kSetMaxPassageLength, value); }
bool RemoteCollectionImpl::GetReadOnly() { return GetBool(kGetReadOnly); }
void RemoteCollectionImpl::SetReadOnly(bool value) { SendBool(kSetReadOnly, value); }
// The flag is just an argument for the other server. The call itself waits for the reply whether
// it is true or false.
void RemoteCollectionImpl::Optimize(bool inBackground) { SendBool(kOptimize, inBackground); }
void RemoteCollectionImpl::Flush(bool inBackground) { SendBool(kFlush, inBackground); }

// The reply starts with a found flag, and the results are read only after a true one. With false,
// `results` keeps what it held before the call and the method returns false.
bool RemoteCollectionImpl::GetRelatedDocuments(const WString& url, SearchResultSet& results, int32_t count) {
  bool found = false;
  Exchange(
      kGetRelatedDocuments,
      [&](oXDR_Stream& out) {
        out.WriteString(url);
        WriteInt(out, count);
      },
      [&](iXDR_Stream& in) {
        // ReadBool's own result is tested first, so the flag counts only once it has really been
        // read.
        if (in.ReadBool(found) && found) ReadSearchResults(in, results);
      });
  return found;
}

// Clearing matters when the caller reuses the string: text of an earlier search would otherwise
// look like this one's result.
void RemoteCollectionImpl::SearchXml(const QueryRequest&, int32_t, int32_t, std::string& xml) { xml.clear(); }

bool RemoteCollectionImpl::Search(const QueryRequest& request, int32_t start, int32_t count,
                                  SearchResultSet& results) {
  bool found = false;
  // `start` and `count` travel inside the request; nothing is skipped or cut off here when the
  // results arrive.
  Exchange(
      kSearch, [&](oXDR_Stream& out) { WriteSearchRequest(out, request, start, count); },
      [&](iXDR_Stream& in) {
        if (in.ReadBool(found) && found) ReadSearchResults(in, results);
      });
  return found;
}

void RemoteCollectionImpl::PurgeCollection() { Send(kPurgeCollection, NoArguments); }
void RemoteCollectionImpl::DeleteCollection() { Send(kDeleteCollection, NoArguments); }

// A refusal by the other server reaches the caller as an exception out of Send, not through the
// returned status, so the value tells nothing about success. The same holds for the next two
// methods.
CollectionStatus RemoteCollectionImpl::DisableCollection() {
  Send(kDisableCollection, NoArguments);
  return COLLECTION_IN_USE;
}

CollectionStatus RemoteCollectionImpl::EnableCollection() {
  Send(kEnableCollection, NoArguments);
  return COLLECTION_IN_USE;
}

CollectionStatus RemoteCollectionImpl::CloseCollection() {
  Send(kCloseCollection, NoArguments);
  return COLLECTION_IN_USE;
}

Ref<ICrawler> RemoteCollectionImpl::CacheProxy(const WString& name) {
  // The proxy gets its own copy of the endpoint and no pointer to this collection, so it can go on
  // sending after the collection object is gone, as long as the socket pool lives. It is made
  // before the lock is taken to keep the locked part short.
  Ref<ICrawler> proxy = MakeRef<RemoteDirCrawlerImpl>(endpoint_, name);
  std::lock_guard guard(proxiesLock_);
  proxies_[name] = proxy;
  return proxy;
}

Ref<ICrawler> RemoteCollectionImpl::CreateCrawler(int32_t type, const WString& name) {
  // The request goes out before the cache is touched: if it throws, a proxy cached earlier under
  // this name stays in place.
  Send(kCreateCrawler, [&](oXDR_Stream& out) {
    WriteInt(out, type);
    out.WriteString(name);
  });
  return CacheProxy(name);
}

Ref<ICrawler> RemoteCollectionImpl::GetCrawler(const WString& name) {
  {
    // The inner block releases the lock before the request below. A slow server then does not hold
    // up other threads, and CacheProxy can take the same non-recursive mutex without deadlock.
    std::lock_guard guard(proxiesLock_);
    // find, unlike operator[], adds no null entry for a name that is missing.
    const auto cached = proxies_.find(name);
    if (cached != proxies_.end()) return cached->second;
  }
  SendText(kGetCrawler, name);
  // Two threads asking at once both cache a proxy; the later one stays,
  // and either proxy reaches the same crawler.
  return CacheProxy(name);
}

void RemoteCollectionImpl::DeleteCrawler(const WString& name) { SendText(kDeleteCrawler, name); }

// The list comes from the reply and not from proxies_, so it can name crawlers never handed out
// here, and no proxies are made for them.
void RemoteCollectionImpl::GetAllCrawlerStatus(std::vector<CrawlerInfo>& crawlers) {
  Exchange(kGetAllCrawlerStatus, NoArguments, [&](iXDR_Stream& in) { ReadCrawlerInfos(in, crawlers); });
}

void RemoteCollectionImpl::AddAttribute(const WString& name) { SendText(kAddAttribute, name); }

void RemoteCollectionImpl::AddAttribute2(const WString& name, const WString& searchName, bool returnedWithResults,
                                         bool sortable, bool tokenized, int32_t type, bool isDimension) {
  Send(kAddAttribute2, [&](oXDR_Stream& out) {
    // XDR data carries no field names, so two swapped flags would be accepted without an error and
    // set the wrong properties. Keep this order when editing.
    out.WriteString(name);
    out.WriteString(searchName);
    WriteBool(out, returnedWithResults);
    WriteBool(out, sortable);
    WriteBool(out, tokenized);
    WriteInt(out, type);
    WriteBool(out, isDimension);
  });
}

void RemoteCollectionImpl::GetAllAttributes(std::vector<Ref<AttributeDefinition>>& definitions) {
  Exchange(kGetAllAttributes, NoArguments, [&](iXDR_Stream& in) { ReadAttributeDefinitions(in, definitions); });
}

Ref<AttributeDefinition> RemoteCollectionImpl::GetAttribute(WStringView name) {
  // The object is made first so that the reader can fill it in place; if the exchange throws, it
  // is dropped. The `name` view has to stay valid only until the call returns.
  Ref<AttributeDefinition> definition = MakeRef<AttributeDefinition>();
  Exchange(
      kGetAttribute, [&](oXDR_Stream& out) { out.WriteString(name); },
      [&](iXDR_Stream& in) { ReadAttributeDefinition(in, *definition); });
  return definition;
}

void RemoteCollectionImpl::DeleteAttribute(const WString& name) { SendText(kDeleteAttribute, name); }

int32_t RemoteCollectionImpl::GetLogLevel() { return GetInt(kGetLogLevel); }
void RemoteCollectionImpl::SetLogLevel(int32_t level) { SendInt(kSetLogLevel, level); }

void RemoteCollectionImpl::GetListOfPartitions(std::vector<PartitionInformation>& partitions) {
  Exchange(kGetListOfPartitions, NoArguments, [&](iXDR_Stream& in) { ReadPartitions(in, partitions); });
}

// The path is sent as plain text and is not looked up on this machine.
void RemoteCollectionImpl::AddPartition(const WString& path) { SendText(kAddPartition, path); }
void RemoteCollectionImpl::Rebalance(bool inBackground) { SendBool(kRebalance, inBackground); }

// All ids travel in one request, ahead of the flag: ids {2, 5} with true are one exchange, not
// two. An empty list is still sent.
void RemoteCollectionImpl::DeletePartitions(const std::vector<int32_t>& ids, bool inBackground) {
  Send(kDeletePartitions, [&](oXDR_Stream& out) {
    XDRWriteIntVector(out, ids);
    WriteBool(out, inBackground);
  });
}

}  // namespace Toveld
