// StartJavaVM: starts the Java virtual machine that server.xml's
// JavaInterfaces section describes.
#pragma once

#include "server/ServerConfig.h"

namespace Toveld {

// The Java host is not part of the server yet: logs "Java interfaces are
// not available" to the general log, whatever the configuration says.
void StartJavaVM(const ServerConfig& config);

}  // namespace Toveld
