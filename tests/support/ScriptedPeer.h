// ScriptedPeer: a remote server for tests of the requesting side, on a
// loopback listener (LoopbackListener.h). Before each exchange the test
// says how the request should look and what to answer; the peer reads
// exactly that many bytes of the request, keeps them, and sends the answer.
//
//   ScriptedPeer peer;
//   peer.Script(Wire().Header(1, 7, 40).Text("x"), Wire().Word(4).Word(0));
//   remote.RemoveDocument(u"x");
//   EXPECT_EQ(peer.Received(), ...);
//
// Wire builds the bytes: words in network order, texts as the protocol
// writes them (UTF-8, a 0 byte, 0 bytes up to a multiple of 4).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "tests/support/LoopbackListener.h"

namespace Toveld::Testing {

class Wire {
 public:
  Wire& Word(uint32_t word);
  Wire& Text(std::string_view utf8);
  Wire& Double(double value);
  // A request header: 1, 0, kind, [1, handle], 2, code, 3.
  Wire& Header(uint32_t kind, uint32_t handle, uint32_t code);
  Wire& Append(const Wire& other);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

class ScriptedPeer {
 public:
  ScriptedPeer();

  // The next request is `request.bytes().size()` bytes long; `reply` is
  // the answer.
  void Script(const Wire& request, const Wire& reply);
  // The bytes of the last request.
  std::string Received();
  // Requests answered so far.
  int exchanges();
  int port() const { return listener_.port(); }
  int accepted() const { return listener_.accepted(); }

 private:
  void Serve(LoopbackConnection& connection);

  std::mutex lock_;
  size_t requestSize_ = 0;
  std::string reply_;
  std::string received_;
  int exchanges_ = 0;
  LoopbackListener listener_;
};

}  // namespace Toveld::Testing
