// XIOSocketStream: one request and its reply over a pooled connection.
//
// The constructor takes a connection for the host and port from the pool
// and writes the request header:
//   1, 0, kind, [1, handle when kind is not 0], 2, code, 3
// (kind 0 is the collection manager). The caller writes the arguments,
// calls `ReadReply` and, on success, reads the results. Nothing is sent
// before `ReadReply` unless the arguments fill the 512-byte buffer.
//
// The destructor gives the connection back to the pool. It stays open for
// the next exchange only when it stands at a reply boundary: a status-4
// reply the caller read to its end (no word left, nothing more arriving, the
// stream good, no exception unwinding through the exchange), or a fully
// read status-5 reply with a code other than 31. In every other case (a
// malformed status, a transport error, an exception while the caller read
// the results, words left unread) it is closed, so that a later request can
// never read the rest of this reply as its own; it connects anew on its next
// send.
//
// One thread uses a stream, for one request.
#pragma once

#include <cstdint>

#include "runtime/SocketPool.h"
#include "runtime/Text.h"
#include "runtime/XIOTCPBuf.h"
#include "runtime/XdrStream.h"

namespace Util {

class XIOSocketStream : public XDR_Stream {
 public:
  // Raises the errors of `SocketPool::Acquire` (30, 36).
  XIOSocketStream(WStringView host, int port, uint32_t kind, uint32_t handle, uint32_t code,
                  Toveld::SocketPool& pool = Toveld::SocketPool::Instance());
  ~XIOSocketStream();
  XIOSocketStream(const XIOSocketStream&) = delete;
  XIOSocketStream& operator=(const XIOSocketStream&) = delete;

  // Sends the request and reads the reply's status. Returns on status 4 (the
  // results follow). Status 5: raises ServerRuntimeError with the peer's
  // code and message text as they came (the connection is closed first when
  // the code is 31). Any other status raises 31. Transport failures raise
  // 32 (the request could not be sent whole), 33 and the socket's errors.
  void ReadReply();

 private:
  enum class Reply { NotRead, ResultsFollow, Complete };

  // Whether the connection stands at a reply boundary now.
  bool AtReplyBoundary() const;

  XIOTCPBuf buffer_;
  Toveld::SocketPool& pool_;
  const int exceptionsAtStart_;
  Reply reply_ = Reply::NotRead;
};

}  // namespace Util
