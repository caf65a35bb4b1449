#include "server/StartJavaVM.h"

#include "runtime/Log.h"

namespace Toveld {

void StartJavaVM(const ServerConfig&) { OutputToGeneralLog("Java interfaces are not available"); }

}  // namespace Toveld
