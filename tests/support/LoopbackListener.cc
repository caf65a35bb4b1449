/*
 * Runs a small TCP server inside the test process, with one thread that accepts and one for each
 * connection. The accept loop numbers a connection and starts a thread, which builds the
 * LoopbackConnection and hands it to the handler; the socket closes when the handler returns.
 * Reads poll in short slices, so that they notice both their deadline and the listener's stop
 * flag, which all connections share by reference. The destructor sets that flag and joins every
 * thread before the listener's members go away.
 */
#include "tests/support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace Toveld::Testing {
namespace {

constexpr int kSliceMs = 10;  // how often waits look at the stop flag

}  // namespace

LoopbackConnection::LoopbackConnection(int fd, int index, std::chrono::milliseconds wait,
                                       const std::atomic<bool>& stopping)
    : fd_(fd), index_(index), wait_(wait), stopping_(stopping) {
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

LoopbackConnection::~LoopbackConnection() { Close(); }

// One deadline covers the whole count, so a client that sends byte by byte cannot stretch the
// wait. On false, bytes already received are gone from the stream and may fill part of the buffer.
bool LoopbackConnection::ReadExact(void* bytes, size_t count) {
  char* p = static_cast<char*>(bytes);
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  while (count > 0) {
    if (fd_ < 0 || stopping_.load() || std::chrono::steady_clock::now() >= deadline) return false;
    pollfd pfd{fd_, POLLIN, 0};
    const int r = ::poll(&pfd, 1, kSliceMs);
    if (r < 0 && errno != EINTR) return false;
    // A slice that ran out or was interrupted goes back to the checks at the top of the loop.
    if (r <= 0) continue;
    const ssize_t n = ::recv(fd_, p, count, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

size_t LoopbackConnection::ReadSome(void* bytes, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  while (fd_ >= 0 && !stopping_.load() && std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{fd_, POLLIN, 0};
    const int r = ::poll(&pfd, 1, kSliceMs);
    if (r < 0 && errno != EINTR) return 0;
    if (r <= 0) continue;
    const ssize_t n = ::recv(fd_, bytes, count, 0);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  return 0;
}

void LoopbackConnection::DropArrived() {
  char sink[512];
  // With MSG_DONTWAIT the receive fails at once when nothing is queued, which ends the loop.
  while (fd_ >= 0 && ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
}

bool LoopbackConnection::ReadWords(size_t count, std::vector<uint32_t>& words) {
  words.assign(count, 0);
  // Zero words succeed without touching the socket, so a request without arguments needs no
  // further data.
  if (count == 0) return true;
  if (!ReadExact(words.data(), count * 4)) return false;
  for (uint32_t& w : words) w = ntohl(w);
  return true;
}

// The words are 1, 0, kind, then 1 and the handle if kind is not 0, then 2, code, 3 and the
// arguments. With kind 0 and no arguments that is 6 words, or 24 bytes. On false, the words read
// so far are consumed and the request may be partly filled.
bool LoopbackConnection::ReadRequest(size_t argumentWords, Request& request) {
  std::vector<uint32_t> words;
  if (!ReadWords(3, words) || words[0] != 1 || words[1] != 0) return false;
  request.kind = words[2];
  request.handle = 0;
  if (request.kind != 0) {
    if (!ReadWords(2, words) || words[0] != 1) return false;
    request.handle = words[1];
  }
  if (!ReadWords(3, words) || words[0] != 2 || words[2] != 3) return false;
  request.code = words[1];
  return ReadWords(argumentWords, request.arguments);
}

bool LoopbackConnection::WaitForClientClose() {
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  char sink[512];
  while (fd_ >= 0 && !stopping_.load() && std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{fd_, POLLIN, 0};
    const int r = ::poll(&pfd, 1, kSliceMs);
    if (r <= 0) continue;
    const ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
    // A receive error such as a reset counts as a close too; only an interrupted call is tried
    // again.
    if (n == 0 || (n < 0 && errno != EINTR)) return true;
  }
  return false;
}

bool LoopbackConnection::Write(const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0 && fd_ >= 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end
    // the test process. A send may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(fd_, p, count, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return count == 0;
}

void LoopbackConnection::WriteWords(std::initializer_list<uint32_t> words) {
  std::vector<uint32_t> wire;
  for (uint32_t w : words) wire.push_back(htonl(w));
  // One call sends all words together. Its result is dropped, so a client that has gone is not
  // reported.
  Write(wire.data(), wire.size() * 4);
}

void LoopbackConnection::WriteString(std::string_view utf8) {
  std::string wire(utf8);
  // The 0 byte comes before the padding: "abc" takes 4 bytes, but "abcd" takes 8.
  wire.push_back('\0');
  while (wire.size() % 4 != 0) wire.push_back('\0');
  Write(wire.data(), wire.size());
}

void LoopbackConnection::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // The -1 makes later reads fail and a second Close do nothing, so a descriptor number the
    // system has given out again is not closed by mistake.
    fd_ = -1;
  }
}

void LoopbackConnection::Reset() {
  if (fd_ < 0) return;
  // Lingering for 0 seconds makes the close discard unsent data and send RST in place of FIN.
  const linger abort{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  Close();
}

LoopbackListener::LoopbackListener(Handler handler, std::chrono::milliseconds wait)
    : handler_(std::move(handler)), wait_(wait) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // The destructor does not run when a constructor throws, so the socket is closed by hand on
  // failure. getsockname must follow bind, which is when port 0 becomes a real port.
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, as it uses the listening socket.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackListener::~LoopbackListener() {
  stopping_.store(true);
  // The accept thread must end first; after that no new handler thread can be added to the list.
  acceptThread_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threadsLock_);
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
  ::close(listenFd_);
}

void LoopbackListener::AcceptLoop() {
  while (!stopping_.load()) {
    pollfd pfd{listenFd_, POLLIN, 0};
    if (::poll(&pfd, 1, kSliceMs) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // The number is taken on the accept thread, so it follows the order of acceptance and not that
    // of the handler threads.
    const int index = accepted_.fetch_add(1);
    std::lock_guard lock(threadsLock_);
    threads_.emplace_back([this, fd, index] {
      LoopbackConnection connection(fd, index, wait_, stopping_);
      // An exception that leaves the handler would end the process, as it would escape its thread.
      handler_(connection);
    });
  }
}

}  // namespace Toveld::Testing
