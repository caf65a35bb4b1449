/*
 * Moves words between two fixed areas and the socket, sending when the put area is full or Sync is
 * called and receiving when the get area runs out. A receive of 0 bytes raises, so Underflow never
 * returns false.
 */
#include "runtime/XIOTCPBuf.h"

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Util {

XIOTCPBuf::XIOTCPBuf() {
  SetGetArea(getArea_, getArea_);
  SetPutArea(putArea_, putArea_ + kAreaWords);
}

bool XIOTCPBuf::Sync() {
  const size_t bytes = PutCount() * 4;
  if (bytes == 0) return true;
  if (socket_->Send(PutBegin(), bytes) != bytes) return false;
  // Only a complete send empties the area; after a short one the words stay queued.
  SetPutArea(putArea_, putArea_ + kAreaWords);
  return true;
}

bool XIOTCPBuf::Overflow(uint32_t word) {
  if (!Sync()) throw Toveld::ServerRuntimeError(Toveld::kErrorSendRequest);
  return PutWord(word);
}

bool XIOTCPBuf::Underflow() {
  char* bytes = reinterpret_cast<char*>(getArea_);
  size_t received = socket_->Receive(bytes, sizeof getArea_);
  if (received == 0) throw Toveld::ServerRuntimeError(Toveld::kErrorConnectionClosed);
  // A piece may end inside a word: receive until the word is whole.
  while (received % 4 != 0) {
    // After 6 bytes, 6 % 4 is 2, so 2 more are requested.
    const size_t more = socket_->Receive(bytes + received, 4 - received % 4);
    if (more == 0) throw Toveld::ServerRuntimeError(Toveld::kErrorConnectionClosed);
    received += more;
  }
  SetGetArea(getArea_, getArea_ + received / 4);
  return true;
}

}  // namespace Util
