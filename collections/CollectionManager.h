// CollectionManager: the process-wide collection manager
// (CollectionManagerImpl.h), made by the first `Instance`.
//
// The server destroys it itself when it stops (`Destroy`), once the crawls
// have ended, so that every collection is flushed before the process ends;
// nothing destroys it at exit (ProcessWide.h). A later `Instance` makes a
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
  // The manager, or null when none was made.
  static CollectionManagerImpl* Peek();
  // Destroys the manager, if there is one.
  static void Destroy();
};

}  // namespace Toveld
