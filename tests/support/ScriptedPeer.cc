/*
 * Plays the remote side of a request and reply exchange from a script. The test's thread stores a
 * request length and a reply; the listener's handler reads that many bytes, records them and
 * writes the reply, repeating on the same connection until a read fails. Both sides meet only in
 * fields guarded by `lock_`, which is not held during socket calls.
 */
#include "tests/support/ScriptedPeer.h"

#include <arpa/inet.h>

#include <bit>
#include <chrono>

namespace Toveld::Testing {

Wire& Wire::Word(uint32_t word) {
  const uint32_t network = htonl(word);
  bytes_.append(reinterpret_cast<const char*>(&network), 4);
  return *this;
}

// "x" becomes 78 00 00 00, and "abcd" takes 8 bytes. Padding by the whole buffer's size works
// because every method here appends a multiple of 4.
Wire& Wire::Text(std::string_view utf8) {
  bytes_.append(utf8);
  bytes_.push_back('\0');
  while (bytes_.size() % 4 != 0) bytes_.push_back('\0');
  return *this;
}

Wire& Wire::Double(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  return Word(static_cast<uint32_t>(bits >> 32)).Word(static_cast<uint32_t>(bits));
}

// Header(1, 7, 40) is the eight words 1 0 1 1 7 2 40 3; kind 0 leaves out the handle and its 1,
// giving six.
Wire& Wire::Header(uint32_t kind, uint32_t handle, uint32_t code) {
  Word(1).Word(0).Word(kind);
  if (kind != 0) Word(1).Word(handle);
  return Word(2).Word(code).Word(3);
}

Wire& Wire::Append(const Wire& other) {
  bytes_ += other.bytes_;
  return *this;
}

ScriptedPeer::ScriptedPeer()
    : listener_([this](LoopbackConnection& connection) { Serve(connection); }, std::chrono::seconds(2)) {}

// Only the request's length is kept, so a request with other content is answered all the same; the
// test compares Received().
void ScriptedPeer::Script(const Wire& request, const Wire& reply) {
  std::lock_guard guard(lock_);
  requestSize_ = request.bytes().size();
  reply_ = reply.bytes();
}

std::string ScriptedPeer::Received() {
  std::lock_guard guard(lock_);
  return received_;
}

int ScriptedPeer::exchanges() {
  std::lock_guard guard(lock_);
  return exchanges_;
}

void ScriptedPeer::Serve(LoopbackConnection& connection) {
  for (;;) {
    // The script is read once the request begins: the test sets it before
    // it sends.
    std::string request(4, '\0');
    if (!connection.ReadExact(request.data(), 4)) return;
    size_t size = 0;
    std::string reply;
    {
      std::lock_guard guard(lock_);
      size = requestSize_;
      reply = reply_;
    }
    // With nothing scripted the size is 0: the connection ends, and `size - 4` below cannot wrap.
    if (size < 4) return;
    request.resize(size);
    if (!connection.ReadExact(request.data() + 4, size - 4)) return;
    {
      // Recorded before the reply goes out, so a client that holds the reply finds its request in
      // Received().
      std::lock_guard guard(lock_);
      received_ = request;
      ++exchanges_;
    }
    connection.Write(reply.data(), reply.size());
  }
}

}  // namespace Toveld::Testing
