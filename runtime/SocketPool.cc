/*
 * Hands out connections from a list searched under the lock, reusing an idle match or making a new
 * one. The list keeps its own reference, so releasing a connection only changes its state.
 */
#include "runtime/SocketPool.h"

namespace Toveld {

SocketPool::SocketPool(const SocketWaits& waits) : waits_(waits) {}

SocketPool& SocketPool::Instance() {
  static SocketPool* pool = new SocketPool();  // outlives every static destructor that may release
  return *pool;
}

Ref<Socket> SocketPool::Acquire(const HostAddress& address) {
  Ref<Socket> idle;
  {
    std::lock_guard lock(lock_);
    for (const Ref<Socket>& socket : sockets_) {
      if (socket->state() == Socket::kIdle && socket->port() == address.port() &&
          socket->address().Matches(address)) {
        // Claimed under the lock, so two threads cannot take the same connection.
        socket->SetState(Socket::kInUse);
        idle = socket;
        break;
      }
    }
  }
  if (idle) {
    // Between exchanges the peer sends nothing; what waits is its close.
    if (idle->IsConnected() && idle->HasUnreadData()) {
      try {
        idle->Connect();
      } catch (...) {
        // The failed Connect left the state closed, which the search skips; releasing makes the
        // connection idle and reusable.
        Release(idle);
        throw;
      }
    }
    idle->BeginExchange();
    return idle;
  }
  Ref<Socket> socket = MakeRef<Socket>(address, waits_);
  // Connected without the lock, so a slow peer does not hold up other exchanges.
  socket->Connect();
  socket->BeginExchange();
  std::lock_guard lock(lock_);
  sockets_.push_back(socket);
  return socket;
}

void SocketPool::Release(Ref<Socket> socket) {
  if (!socket) return;
  std::lock_guard lock(lock_);
  socket->SetState(Socket::kIdle);
  socket = nullptr;
}

size_t SocketPool::Size() const {
  std::lock_guard lock(lock_);
  return sockets_.size();
}

}  // namespace Toveld
