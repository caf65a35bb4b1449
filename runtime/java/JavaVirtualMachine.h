// JavaVirtualMachine: the process's one Java virtual machine.
//
// g_javaVM is null until the server (or a test fixture) has started a VM
// and stays set for the life of the process once it has; a VM is never
// started twice. Code that calls into Java reads it before each call and
// does nothing Java-side while it is null.
#pragma once

#include <jni.h>

#include <atomic>

namespace Toveld {

extern std::atomic<JavaVM*> g_javaVM;

}  // namespace Toveld
