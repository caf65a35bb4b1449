/*
 * Runs one request over a pooled connection: the constructor queues the header, and ReadReply
 * sends it with the caller's arguments and records in reply_ how far the reply got. The destructor
 * uses that record to decide whether the connection goes back open or closed.
 */
#include "runtime/XIOSocketStream.h"

#include <exception>

#include "runtime/ErrorCodes.h"
#include "runtime/HostAddress.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Util {

XIOSocketStream::XIOSocketStream(WStringView host, int port, uint32_t kind, uint32_t handle, uint32_t code,
                                 Toveld::SocketPool& pool)
    : XDR_StreamBase(nullptr),
      XDR_Stream(nullptr),
      pool_(pool),
      exceptionsAtStart_(std::uncaught_exceptions()) {
  buffer_.Attach(pool_.Acquire(Toveld::HostAddress(Toveld::ToUtf8String(host), port)));
  // The bases are built before buffer_, so they start with null and get the buffer here, before
  // the first word is written.
  SetBuffer(&buffer_);
  WriteU32(1);
  WriteU32(0);
  WriteU32(kind);
  if (kind != 0) {
    WriteU32(1);
    WriteU32(handle);
  }
  WriteU32(2);
  WriteU32(code);
  WriteU32(3);
}

XIOSocketStream::~XIOSocketStream() {
  // Checked before Detach, since the test still reads through buffer_.
  const bool reusable = AtReplyBoundary();
  Toveld::Ref<Toveld::Socket> socket = buffer_.Detach();
  if (!reusable) socket->Close();
  pool_.Release(std::move(socket));
}

bool XIOSocketStream::AtReplyBoundary() const {
  switch (reply_) {
    case Reply::NotRead:
      return false;
    case Reply::ResultsFollow:
      if (std::uncaught_exceptions() > exceptionsAtStart_ || !Good()) return false;
      break;
    // ReadReply throws even after a whole error reply, so an unwinding exception does not count
    // against reuse here.
    case Reply::Complete:
      break;
  }
  return buffer_.WordsAvailable() == 0 && !buffer_.socket()->HasUnreadData();
}

void XIOSocketStream::ReadReply() {
  if (!buffer_.Sync()) throw Toveld::ServerRuntimeError(Toveld::kErrorSendRequest);
  uint32_t status = 0;
  ReadU32(status);
  if (status == 4) {
    reply_ = Reply::ResultsFollow;
    return;
  }
  if (status != 5) throw Toveld::ServerRuntimeError(Toveld::kErrorUnexpectedReply);
  int32_t code = 0;
  WString message;
  ReadInt(code);
  ReadString(message);
  if (code == Toveld::kErrorUnexpectedReply) {
    buffer_.socket()->Close();
  } else if (Good()) {
    reply_ = Reply::Complete;
  }
  throw Toveld::ServerRuntimeError::WithText(code, std::move(message));
}

}  // namespace Util
