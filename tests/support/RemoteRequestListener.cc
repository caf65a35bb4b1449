/*
 * Answers requests on a loopback connection, one after another, until a header does not match or
 * the stream fails. Serve reads the header and hands the same stream to DispatchRemoteRequest,
 * while ConnectionWordBuf gathers the reply. Nothing is sent before the dispatch is over, so an
 * error can still replace a half-written reply.
 */
#include "tests/support/RemoteRequestListener.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "collections/RemoteDispatch.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/WordStreamBuf.h"
#include "runtime/XdrStream.h"

namespace Toveld::Testing {
namespace {

// Words from the connection as they arrive; the reply collected in memory.
class ConnectionWordBuf final : public Util::WordStreamBuf {
 public:
  explicit ConnectionWordBuf(LoopbackConnection& connection) : connection_(connection) {
    SetGetArea(nullptr, nullptr);
    SetPutArea(putArea_, putArea_ + kPutWords);
  }

  // Moves pending words to reply_ and sends nothing; only Serve writes to the connection.
  bool Sync() override {
    reply_.append(reinterpret_cast<const char*>(PutBegin()), PutCount() * 4);
    SetPutArea(putArea_, putArea_ + kPutWords);
    return true;
  }

  std::string TakeReply() {
    Sync();
    return std::exchange(reply_, {});
  }

  // Forgets the reply written so far and the rest of the request.
  void Discard() {
    // Pending words must go as well as reply_, or they would stand at the head of the error reply.
    SetPutArea(putArea_, putArea_ + kPutWords);
    reply_.clear();
    SetGetArea(nullptr, nullptr);
    partial_.clear();
    connection_.DropArrived();
  }

 protected:
  bool Underflow() override {
    char piece[512];
    // A read may end inside a word: of 10 bytes, 8 become two words and 2 wait in partial_ for the
    // next piece.
    while (partial_.size() < 4) {
      const size_t n = connection_.ReadSome(piece, sizeof piece);
      if (n == 0) return false;
      partial_.append(piece, n);
    }
    words_.resize(partial_.size() / 4);
    std::memcpy(words_.data(), partial_.data(), words_.size() * 4);
    partial_.erase(0, words_.size() * 4);
    // The get area points into words_, so words_ may change only when the area is used up or
    // dropped.
    SetGetArea(words_.data(), words_.data() + words_.size());
    return true;
  }

  // Sync has emptied the put area, so PutWord finds room and does not come back here.
  bool Overflow(uint32_t word) override { return Sync() && PutWord(word); }

 private:
  static constexpr size_t kPutWords = 128;
  LoopbackConnection& connection_;
  std::string partial_;
  std::vector<uint32_t> words_;
  uint32_t putArea_[kPutWords];
  std::string reply_;
};

// Reads one word; false unless it is `expected`.
bool Expect(Util::XDR_Stream& stream, uint32_t expected) {
  uint32_t word = 0;
  return stream.ReadU32(word) && word == expected;
}

}  // namespace

RemoteRequestListener::RemoteRequestListener(CollectionManagerImpl& manager)
    : manager_(manager), listener_([this](LoopbackConnection& connection) { Serve(connection); }) {}

void RemoteRequestListener::Serve(LoopbackConnection& connection) {
  ConnectionWordBuf buffer(connection);
  Util::XDR_Stream stream(&buffer);
  for (;;) {
    uint32_t kind = 0;
    uint32_t handle = 0;
    uint32_t code = 0;
    if (!Expect(stream, 1) || !Expect(stream, 0) || !stream.ReadU32(kind)) return;
    // Kind 0 carries no handle words, and the dispatch then gets handle 0.
    if (kind != 0 && (!Expect(stream, 1) || !stream.ReadU32(handle))) return;
    if (!Expect(stream, 2) || !stream.ReadU32(code) || !Expect(stream, 3)) return;
    try {
      DispatchRemoteRequest(manager_, stream, kind, handle, code);
    } catch (const ServerRuntimeError& e) {
      buffer.Discard();
      // The dispatch may have left the stream failed; clearing it makes the Good test below judge
      // the error reply alone.
      stream.ClearState();
      stream.WriteU32(5);
      stream.WriteU32(static_cast<uint32_t>(e.code));
      stream.WriteString(e.message);
    } catch (...) {
      // The gathered reply is dropped with the buffer, unsent.
      return;
    }
    if (!stream.Good()) return;
    const std::string reply = buffer.TakeReply();
    connection.Write(reply.data(), reply.size());
  }
}

}  // namespace Toveld::Testing
