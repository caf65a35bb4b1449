/*
 * Holds the shared VM pointer, constant-initialized so that even early static initializers read
 * null.
 */
#include "runtime/java/JavaVirtualMachine.h"

namespace Toveld {

std::atomic<JavaVM*> g_javaVM{nullptr};

}  // namespace Toveld
