// Socket: one pooled TCP client connection (IPv4).
//
// Shared between the `SocketPool` and the request stream that uses it, so
// its reference count is atomic. One exchange (one thread) uses a socket at
// a time, from `SocketPool::Acquire` to `SocketPool::Release`; only the
// state is read by other threads (the pool's search for an idle socket).
//
// Every failure closes the operating-system socket; a socket in use without
// one connects again on its next send. A send that fails before any byte of
// the current exchange went out is repeated on a fresh connection (up to
// `SocketWaits::sendRetries` times); once bytes have gone out it never is,
// since the peer would see the request's tail as a request of its own.
// Sends never raise SIGPIPE.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include "runtime/HostAddress.h"
#include "runtime/Ref.h"

namespace Toveld {

// How long a socket waits for readiness, and how often a send that failed
// before the exchange sent anything is repeated on a fresh connection.
struct SocketWaits {
  std::chrono::milliseconds sendWait = std::chrono::seconds(1000000);
  std::chrono::milliseconds receiveWait = std::chrono::seconds(1000000);
  int sendRetries = 1;
};

class Socket : public Referable<AtomicCounter> {
 public:
  enum State : int { kInUse = 1, kConnecting = 2, kClosed = 3, kIdle = 4 };

  // Copies the port and the addresses; state closed.
  Socket(const HostAddress& address, const SocketWaits& waits);
  ~Socket() override;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Connects to the first address that accepts; state in use. Raises
  // ServerRuntimeError 36 (errno) when no socket can be created and 30
  // (host text, port) when no address accepts or the port lies outside
  // 1..65535; the socket is closed then.
  void Connect();
  // Closes the operating-system socket if open; state closed.
  void Close();
  // Sends `count` bytes in one call and returns how many went out. Connects
  // first when in use without a connection. Raises 39 when the socket did
  // not become writable within the wait and 40 (errno) when sending failed,
  // after the retries allowed; the socket is closed then. Connecting again
  // may raise the errors of `Connect`. A socket closed and not in use
  // raises 40 (EBADF).
  size_t Send(const void* bytes, size_t count);
  // Receives up to `count` bytes in one call; 0 when the peer closed the
  // connection. Raises 37 when no data came within the wait and 38 (errno)
  // when receiving failed or the socket is closed; the socket is closed
  // then.
  size_t Receive(void* bytes, size_t count);

  // True when bytes (or the peer's close) wait to be received now.
  bool HasUnreadData() const;
  bool IsConnected() const { return fd_ >= 0; }

  State state() const { return state_.load(std::memory_order_acquire); }
  void SetState(State state) { state_.store(state, std::memory_order_release); }
  // Marks the start of an exchange: no byte of it has been sent yet.
  void BeginExchange();

  int port() const { return address_.port(); }
  const HostAddress& address() const { return address_; }

 private:
  // Opens a socket and connects it to `address`; -1 with errno set when
  // the connection was refused or failed. Raises 36.
  int ConnectTo(uint32_t address);
  // Text for error 30: the name of the first address, else its dotted form,
  // empty when it is 0.
  std::string HostText() const;

  std::atomic<State> state_{kClosed};
  int fd_ = -1;
  const HostAddress address_;
  const SocketWaits waits_;
  int retries_ = 0;            // repeated sends of the current send
  bool sentInExchange_ = false;
};

}  // namespace Toveld
