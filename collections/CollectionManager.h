// CollectionManager: the process-wide collection manager
// (CollectionManagerImpl.h), made by the first `Instance` and destroyed at
// process exit with longevity 100 (after the scheduler and the directory
// layout, before the crawler type, parser and search filter registries);
// `Instance` afterwards throws std::logic_error("Dead Reference Detected").
//
// The server destroys it itself when it stops (`Destroy`), so that every
// collection is flushed before the process ends; a later `Instance` makes a
// new one, which reads collection.dat again.
//
// Thread-safety: `Instance` may be called from any thread. REQUIRES for
// `Destroy`: nothing uses the manager or a reference it handed out to a
// collection's operations any more.
#pragma once

#include "collections/CollectionManagerImpl.h"

namespace Toveld {

class CollectionManager {
 public:
  // The manager, made now when there is none.
  static CollectionManagerImpl& Instance();
  // Destroys the manager, if there is one.
  static void Destroy();
};

}  // namespace Toveld
