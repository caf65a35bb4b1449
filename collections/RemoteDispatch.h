// RemoteDispatch: the answering side of the remote collection protocol.
// Given a request stream that stands after the header, each dispatch reads
// the operation's arguments, calls the collection manager, a collection or
// a directory crawler of this server, and writes the reply: the status 4
// and the results (the word 0 for an operation without a result). Codes
// and layouts: RemoteOperationCodes.h, RemoteRecords.h.
//
// Nothing here listens: a listener reads the header, calls
// `DispatchRemoteRequest`, and sends what the stream holds. An error leaves
// the dispatch with part of a reply (the status 4 of a getter, say) already
// written: the listener must collect the reply in memory and, on an error,
// discard it and answer with the status 5, the error's code and message.
//
// Errors: 34 (the handle) for a collection id the manager does not know; 41
// (the name) for a crawler the collection does not have; 42 (the name) for a
// crawler that is not a directory crawler; 76 (kind, code) for an object
// kind or code outside the tables; and whatever the operation raises, such
// as the manager's 1 for an unknown name. Code 30 (GetCrawler) of a name the
// collection does not know is answered with the word 0, as for a known one.
//
// Nothing is kept between requests: collections and crawlers are looked up
// anew each time. Thread-safe as the manager, collections and crawlers are.
#pragma once

#include <cstdint>

#include "collections/CollectionManagerImpl.h"
#include "runtime/XdrStream.h"

namespace Toveld {

// The manager's operations; `handle` is not used.
void DispatchManagerRequest(CollectionManagerImpl& manager, Util::XDR_Stream& stream, uint32_t handle,
                            uint32_t code);
// The operations of the collection whose id is `handle`.
void DispatchCollectionRequest(CollectionManagerImpl& manager, Util::XDR_Stream& stream, uint32_t handle,
                               uint32_t code);
// The operations of a directory crawler, named by the first argument, of
// the collection whose id is `handle`.
void DispatchCrawlerRequest(CollectionManagerImpl& manager, Util::XDR_Stream& stream, uint32_t handle,
                            uint32_t code);
// One of the three by object kind (RemoteEndpoint.h).
void DispatchRemoteRequest(CollectionManagerImpl& manager, Util::XDR_Stream& stream, uint32_t kind,
                           uint32_t handle, uint32_t code);

}  // namespace Toveld
