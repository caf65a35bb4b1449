// RemoteEndpoint: where the requests of one remote object go (the other
// server's host and port, and the handle its collection has there) and how
// one request is exchanged: a pooled connection, the header, the arguments,
// the reply's status, the results.
//
// Object kinds of the request header: 0 the collection manager (no handle),
// 1 a collection, 2 a directory crawler of a collection.
//
// Every exchange raises the errors of the request stream (30 to 33, 36 to
// 40) and, for a status-5 reply, the peer's code and message. Immutable;
// any thread may exchange at any time, each exchange on its own connection.
#pragma once

#include <cstdint>
#include <utility>

#include "runtime/SocketPool.h"
#include "runtime/Text.h"
#include "runtime/XIOSocketStream.h"

namespace Toveld {

enum RemoteObjectKind : uint32_t {
  kRemoteManager = 0,
  kRemoteCollection = 1,
  kRemoteDirCrawler = 2,
};

class RemoteEndpoint {
 public:
  RemoteEndpoint(WString host, int32_t port, uint32_t handle, SocketPool& pool)
      : host_(std::move(host)), port_(port), handle_(handle), pool_(&pool) {}

  const WString& host() const { return host_; }
  int32_t port() const { return port_; }
  uint32_t handle() const { return handle_; }
  SocketPool& pool() const { return *pool_; }

  // One request of `kind` with operation `code`: `write(oXDR_Stream&)`
  // writes the arguments after the header, `read(iXDR_Stream&)` reads the
  // results of a status-4 reply. The caller's readers must take the whole
  // reply, so that the connection is pooled at a reply boundary.
  template <typename Write, typename Read>
  void Exchange(uint32_t kind, uint32_t code, Write&& write, Read&& read) const {
    Util::XIOSocketStream stream(host_, port_, kind, handle_, code, *pool_);
    write(static_cast<Util::oXDR_Stream&>(stream));
    stream.ReadReply();
    read(static_cast<Util::iXDR_Stream&>(stream));
  }

 private:
  WString host_;
  int32_t port_;
  uint32_t handle_;
  SocketPool* pool_;
};

// For exchanges without arguments, and for replies of an operation without
// a result (the one word 0).
inline void NoArguments(Util::oXDR_Stream&) {}
inline void ReadNoResult(Util::iXDR_Stream& in) {
  uint32_t ignored = 0;
  in.ReadU32(ignored);
}

}  // namespace Toveld
