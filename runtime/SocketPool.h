// SocketPool: the process-wide pool of TCP client connections.
//
// A connection is handed to one exchange at a time (`Acquire` to `Release`)
// and afterwards waits, idle, for the next exchange to the same port and
// addresses. Connections stay in the pool until the pool ends (for the
// process-wide pool, until the process ends); a connection closed after a
// failure stays too and connects again on its next send. Thread-safe: the
// pool's lock guards the list and the connections' states; exchanges of
// different threads to one server run at once on separate connections.
#pragma once

#include <mutex>
#include <vector>

#include "runtime/HostAddress.h"
#include "runtime/Ref.h"
#include "runtime/Socket.h"

namespace Toveld {

class SocketPool {
 public:
  // `waits` apply to every connection the pool makes.
  explicit SocketPool(const SocketWaits& waits = SocketWaits());
  SocketPool(const SocketPool&) = delete;
  SocketPool& operator=(const SocketPool&) = delete;

  // The process-wide pool (default waits); never destroyed.
  static SocketPool& Instance();

  // The first idle connection for the port whose addresses match, else a
  // new connection; in use either way. An idle connection with anything to
  // receive (bytes, or the peer's close or reset, as after a restart of the
  // peer) cannot carry a request: it is closed and connected anew. Raises
  // the errors of `Socket::Connect` (30, 36); a new connection is then not
  // added, and an idle one stays idle, closed.
  Ref<Socket> Acquire(const HostAddress& address);
  // Marks the connection idle and drops the caller's reference.
  void Release(Ref<Socket> socket);

  // Connections in the pool, in use or not.
  size_t Size() const;

 private:
  const SocketWaits waits_;
  mutable std::mutex lock_;
  std::vector<Ref<Socket>> sockets_;
};

}  // namespace Toveld
