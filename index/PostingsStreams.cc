#include "index/PostingsStreams.h"

namespace Toveld {

const uint8_t* WordPosEmptyStream::Payload() {
  static const uint8_t zeros[kMaxPayloadSize] = {};
  return zeros;
}

}  // namespace Toveld
