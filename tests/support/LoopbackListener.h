// LoopbackListener: an in-process TCP listener on 127.0.0.1 for tests of the
// request streams and the connection pool.
//
// It listens on a port of the system's choosing and runs a handler on its own
// thread for every connection it accepts. Every read waits at most the
// listener's wait, so a test never hangs on a silent client; the destructor
// stops accepting, ends the handlers' waits and joins their threads.
// Handlers run concurrently: what they share must be synchronised.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace Toveld::Testing {

// One accepted connection, as a handler sees it.
class LoopbackConnection {
 public:
  // A request's header and its argument words (host order).
  struct Request {
    uint32_t kind = 0;
    uint32_t handle = 0;
    uint32_t code = 0;
    std::vector<uint32_t> arguments;
  };

  LoopbackConnection(int fd, int index, std::chrono::milliseconds wait, const std::atomic<bool>& stopping);
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  // 0 for the first connection the listener accepted, 1 for the next...
  int index() const { return index_; }

  // Reads exactly `count` bytes; false when the client closed, the wait
  // ended or the listener is stopping.
  bool ReadExact(void* bytes, size_t count);
  // Reads what one receive gives, at most `count` bytes, waiting for the
  // first; 0 when the client closed, the wait ended or the listener is
  // stopping.
  size_t ReadSome(void* bytes, size_t count);
  // Drops whatever has arrived, without waiting.
  void DropArrived();
  // Reads `count` words into `words` (host order).
  bool ReadWords(size_t count, std::vector<uint32_t>& words);
  // Reads a request header (checking its fixed words) and `argumentWords`
  // argument words.
  bool ReadRequest(size_t argumentWords, Request& request);
  // True when the client closes the connection within the wait (data that
  // arrives first is dropped).
  bool WaitForClientClose();

  // Sends every byte (no delay: each call leaves as its own segment); false
  // when the connection could not take them (the client went).
  bool Write(const void* bytes, size_t count);
  // Whether the listener is stopping: a handler that writes without reading
  // ends then.
  bool Stopping() const { return stopping_.load(); }
  // Sends words in network order.
  void WriteWords(std::initializer_list<uint32_t> words);
  // Sends `utf8` as a wire string: its bytes, a 0 byte, 0 bytes up to a
  // multiple of 4.
  void WriteString(std::string_view utf8);

  // Closes the connection in order (FIN).
  void Close();
  // Resets the connection (RST).
  void Reset();

 private:
  int fd_;
  const int index_;
  const std::chrono::milliseconds wait_;
  const std::atomic<bool>& stopping_;
};

class LoopbackListener {
 public:
  using Handler = std::function<void(LoopbackConnection&)>;

  explicit LoopbackListener(Handler handler,
                            std::chrono::milliseconds wait = std::chrono::seconds(5));
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const { return port_; }
  // Connections accepted so far.
  int accepted() const { return accepted_.load(); }

 private:
  void AcceptLoop();

  Handler handler_;
  const std::chrono::milliseconds wait_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::mutex threadsLock_;
  std::vector<std::thread> threads_;
  std::thread acceptThread_;
};

}  // namespace Toveld::Testing
