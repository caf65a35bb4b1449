/*
 * A function-local static gives the header's templates one shared mutex, built on first use in a
 * thread-safe way.
 */
#include "runtime/java/JavaPeer.h"

namespace Toveld {

std::mutex& JavaPeerLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace Toveld
