/*
 * Runs one TCP connection whose sends and receives are each preceded by a poll that bounds the
 * wait. Connecting tries the addresses in order; a send or receive returns the byte count of one
 * successful system call, so callers loop for the rest. Failures close the descriptor before
 * throwing. BeginExchange must precede an exchange's first send, since it clears the flag that
 * forbids resending after bytes have gone out.
 */
#include "runtime/Socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

enum class Readiness { Ready, TimedOut, Failed };

// Waits until `fd` reports one of `events` (or an error or hang-up, which
// the following call then reports), at most `wait`.
Readiness WaitFor(int fd, short events, std::chrono::milliseconds wait, int& error) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  for (;;) {
    // Rounding up keeps a remainder of 0.4 ms from becoming a zero timeout, which would make poll
    // return at once and the loop spin until the deadline. A wait beyond INT_MAX milliseconds is
    // cut to that and continued by the next round.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int timeout = static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, timeout);
    if (r > 0) {
      // poll counts a descriptor that is not open as an event, so it must be told apart from
      // readiness.
      if ((p.revents & POLLNVAL) != 0) {
        error = EBADF;
        return Readiness::Failed;
      }
      return Readiness::Ready;
    }
    if (r == 0) {
      if (Clock::now() >= deadline) return Readiness::TimedOut;
    } else if (errno != EINTR) {
      error = errno;
      return Readiness::Failed;
    }
  }
}

}  // namespace

Socket::Socket(const HostAddress& address, const SocketWaits& waits) : address_(address), waits_(waits) {}

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

void Socket::BeginExchange() {
  sentInExchange_ = false;
  retries_ = 0;
}

int Socket::ConnectTo(uint32_t address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    const int error = errno;
    Close();
    throw ServerRuntimeError(kErrorCreateSocket, error);
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(address_.port()));
  // Copied without conversion, so the address must already be in network byte order.
  peer.sin_addr.s_addr = address;
  int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  if (r != 0 && errno == EINTR) {
    // The attempt goes on in the background: wait for its outcome.
    pollfd p{fd, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    // The wait ends after a failed attempt too; SO_ERROR tells which outcome it was.
    int error = 0;
    socklen_t length = sizeof error;
    r = (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) ? 0 : -1;
  }
  if (r != 0) {
    ::close(fd);
    return -1;
  }
  // Requests go out in whole buffers already; waiting to coalesce them only
  // delays the reply.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

std::string Socket::HostText() const {
  const uint32_t first = address_.addresses().front();
  if (first == 0) return std::string();
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = first;
  char name[NI_MAXHOST];
  // NI_NAMEREQD makes the lookup fail when the address has no name, which leads to the dotted form
  // below.
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD) == 0) {
    return name;
  }
  char dotted[INET_ADDRSTRLEN];
  return ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted) ? dotted : std::string();
}

void Socket::Connect() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  SetState(kConnecting);
  // A port outside the 16-bit range would be cut to some other port.
  if (address_.port() > 0 && address_.port() <= 65535) {
    for (uint32_t address : address_.addresses()) {
      const int fd = ConnectTo(address);
      if (fd >= 0) {
        fd_ = fd;
        SetState(kInUse);
        return;
      }
    }
  }
  Close();
  throw ServerRuntimeError(kErrorConnect, HostText(), address_.port());
}

void Socket::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  SetState(kClosed);
  retries_ = 0;
}

size_t Socket::Send(const void* bytes, size_t count) {
  if (fd_ < 0) {
    // A socket that failed during this exchange is closed, not in use, so the rest of the request
    // cannot go out on a new connection. One taken from the pool while disconnected is in use and
    // connects here.
    if (state() != kInUse) {
      Close();
      throw ServerRuntimeError(kErrorSend, EBADF);
    }
    Connect();
  }
  for (;;) {
    int error = 0;
    const Readiness readiness = WaitFor(fd_, POLLOUT, waits_.sendWait, error);
    if (readiness == Readiness::Ready) {
      ssize_t sent;
      do {
        sent = ::send(fd_, bytes, count, MSG_NOSIGNAL);
      } while (sent < 0 && errno == EINTR);
      if (sent >= 0) {
        retries_ = 0;
        if (sent > 0) sentInExchange_ = true;
        return static_cast<size_t>(sent);
      }
      error = errno;
    }
    // With sendRetries 1, the first failure finds retries_ 0 and reconnects; a second finds 1 and
    // throws. A timeout counts like a failed send.
    if (state() == kInUse && !sentInExchange_ && retries_ < waits_.sendRetries) {
      // Close resets retries_, so the count is carried across the reconnection; without that the
      // loop could repeat forever.
      const int retries = retries_ + 1;
      Close();
      Connect();
      retries_ = retries;
      continue;
    }
    Close();
    if (readiness == Readiness::TimedOut) throw ServerRuntimeError(kErrorSendTimeout);
    throw ServerRuntimeError(kErrorSend, error);
  }
}

size_t Socket::Receive(void* bytes, size_t count) {
  if (fd_ < 0) {
    Close();
    throw ServerRuntimeError(kErrorReceive, EBADF);
  }
  int error = 0;
  switch (WaitFor(fd_, POLLIN, waits_.receiveWait, error)) {
    case Readiness::TimedOut:
      Close();
      throw ServerRuntimeError(kErrorReceiveTimeout);
    case Readiness::Failed:
      Close();
      throw ServerRuntimeError(kErrorReceive, error);
    case Readiness::Ready:
      break;
  }
  ssize_t received;
  do {
    received = ::recv(fd_, bytes, count, 0);
  } while (received < 0 && errno == EINTR);
  if (received < 0) {
    error = errno;
    Close();
    throw ServerRuntimeError(kErrorReceive, error);
  }
  // The peer's close returns 0 and leaves the descriptor open; the pool notices it on the next
  // Acquire and reconnects.
  return static_cast<size_t>(received);
}

bool Socket::HasUnreadData() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  return r != 0;  // a failed poll counts as unread data: the socket is not trusted
}

}  // namespace Toveld
