#include "parsers/fennick/KeyViewThread.h"

#include "parsers/fennick/KeyViewLibrary.h"

namespace Toveld {

KeyViewThread::KeyViewThread() noexcept
    : context_(KeyViewLibrary::Instance().Interface(), KeyViewLibrary::Instance().Folder()) {}

}  // namespace Toveld
