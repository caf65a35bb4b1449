// The table of object kinds and the manager table of the remote dispatch
// (RemoteDispatch.h).
#include "collections/RemoteDispatch.h"

#include <array>
#include <memory>

#include "collections/remote/RemoteEndpoint.h"
#include "collections/remote/RemoteOperationCodes.h"
#include "collections/remote/RemoteRecords.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

using Util::XDR_Stream;
using ManagerHandler = void (*)(XDR_Stream&, CollectionManagerImpl&);
using KindDispatch = void (*)(CollectionManagerImpl&, XDR_Stream&, uint32_t, uint32_t);

WString ReadName(XDR_Stream& s) {
  WString name;
  s.ReadString(name);
  return name;
}

void CreateCollection(XDR_Stream& s, CollectionManagerImpl& m) {
  // Name and folder are read in separate statements because C++ leaves the evaluation order of
  // call arguments open, while the stream has to be consumed in the order the values were written.
  // A null folder reaches the manager as an empty string, just as an empty one does.
  const WString name = ReadName(s);
  std::unique_ptr<WString> folder;
  s.ReadNullableString(folder);
  WriteSuccess(s);
  WriteInt(s, m.CreateCollection(name, folder ? *folder : WString())->GetId());
}

void PurgeCollection(XDR_Stream& s, CollectionManagerImpl& m) {
  m.PurgeCollection(ReadName(s));
  // Written only after the purge has returned, so a purge that throws leaves no reply words from
  // this handler.
  WriteNoResult(s);
}

void GetCollection(XDR_Stream& s, CollectionManagerImpl& m) {
  const WString name = ReadName(s);
  WriteSuccess(s);
  WriteInt(s, m.GetCollection(name)->GetId());
}

void DisableCollection(XDR_Stream& s, CollectionManagerImpl& m) {
  m.DisableCollection(ReadName(s));
  WriteNoResult(s);
}

void EnableCollection(XDR_Stream& s, CollectionManagerImpl& m) {
  m.EnableCollection(ReadName(s));
  WriteNoResult(s);
}

// The code is the index, so the order of entries is part of the protocol: code 0 creates, code 2
// gets. If kManagerCodes grew without a new entry here, the last slot would be null and still pass
// the size test in DispatchManagerRequest.
constexpr std::array<ManagerHandler, kManagerCodes> kManagerHandlers = {
    CreateCollection, PurgeCollection, GetCollection, DisableCollection, EnableCollection,
};

constexpr std::array<KindDispatch, 3> kKinds = {
    DispatchManagerRequest,     // kRemoteManager
    DispatchCollectionRequest,  // kRemoteCollection
    DispatchCrawlerRequest,     // kRemoteDirCrawler
};

}  // namespace

void DispatchManagerRequest(CollectionManagerImpl& manager, XDR_Stream& stream, uint32_t, uint32_t code) {
  if (code >= kManagerHandlers.size()) {
    throw ServerRuntimeError(kErrorUnknownRemoteOperation, uint32_t{kRemoteManager}, code);
  }
  kManagerHandlers[code](stream, manager);
}

void DispatchRemoteRequest(CollectionManagerImpl& manager, XDR_Stream& stream, uint32_t kind, uint32_t handle,
                           uint32_t code) {
  if (kind >= kKinds.size()) throw ServerRuntimeError(kErrorUnknownRemoteOperation, kind, code);
  // Kind 1 with handle 7 and code 3 calls DispatchCollectionRequest with 7 and 3; the kind itself
  // is not passed on.
  kKinds[kind](manager, stream, handle, code);
}

}  // namespace Toveld
