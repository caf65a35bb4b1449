#include "parsers/fennick/KeyViewThread.h"

#include "parsers/fennick/KeyViewLibrary.h"
#include "parsers/fennick/LibrarySetUp.h"

namespace Toveld {

// Workers exist only while the pool of the shared kit runs.
KeyViewThread::KeyViewThread() noexcept
    : context_(SharedKeyViewLibrary()->Interface(), SharedKeyViewLibrary()->Folder()) {}

}  // namespace Toveld
