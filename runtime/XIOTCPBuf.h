// XIOTCPBuf: the word buffer of a request stream over a pooled socket.
//
// Output collects in a 512-byte put area that is sent whole when it is full
// or synchronised; input is received in pieces of at most 512 bytes, and a
// piece that ends inside a word is completed before the word is used.
// Transport failures raise `ServerRuntimeError`: 32 when a full put area
// could not be sent whole, 33 when the peer closed the connection or a word
// could not be completed, and the socket's own errors (37 to 40, 30, 36).
// Seeking is not supported. Not thread-safe: one exchange uses it.
#pragma once

#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/Socket.h"
#include "runtime/WordStreamBuf.h"

namespace Util {

class XIOTCPBuf : public WordStreamBuf {
 public:
  static constexpr size_t kAreaWords = 128;  // 512 bytes each way

  XIOTCPBuf();

  void Attach(Toveld::Ref<Toveld::Socket> socket) { socket_ = std::move(socket); }
  // Hands the socket back; the buffer has none afterwards.
  Toveld::Ref<Toveld::Socket> Detach() { return std::move(socket_); }
  Toveld::Socket* socket() const { return socket_.get(); }

  // Sends the queued words; false when the socket took fewer bytes.
  // REQUIRES (here and for every read and write): a socket is attached.
  bool Sync() override;

 protected:
  bool Underflow() override;
  bool Overflow(uint32_t word) override;

 private:
  uint32_t getArea_[kAreaWords];
  uint32_t putArea_[kAreaWords];
  Toveld::Ref<Toveld::Socket> socket_;
};

}  // namespace Util
