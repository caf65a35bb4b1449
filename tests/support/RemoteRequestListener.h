// RemoteRequestListener: a server side of the remote collection protocol for
// tests: a loopback listener (LoopbackListener.h) that reads each request's
// header, checks its fixed words and answers through the remote dispatch
// (RemoteDispatch.h) of a collection manager.
//
// The reply is collected in memory and sent when the dispatch returns; when
// the dispatch raises ServerRuntimeError, what it wrote is discarded (with
// the rest of the request, which has arrived whole by then: the requesting
// side sends all of it before it waits for the reply) and the reply is the
// status 5, the error's code and message. A header that does not match, or
// any other exception, closes the connection.
//
//   RemoteRequestListener peer(*manager);
//   RemoteCollectionImpl remote(u"127.0.0.1", peer.port(), u"News", id, pool);
#pragma once

#include "collections/CollectionManagerImpl.h"
#include "tests/support/LoopbackListener.h"

namespace Toveld::Testing {

class RemoteRequestListener {
 public:
  // REQUIRES: `manager` outlives the listener.
  explicit RemoteRequestListener(CollectionManagerImpl& manager);

  int port() const { return listener_.port(); }
  // Connections accepted so far.
  int accepted() const { return listener_.accepted(); }

 private:
  void Serve(LoopbackConnection& connection);

  CollectionManagerImpl& manager_;
  LoopbackListener listener_;
};

}  // namespace Toveld::Testing
