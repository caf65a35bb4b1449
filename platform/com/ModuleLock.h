// ModuleLock: the process's module lock, the count of what keeps a local
// server alive: every object made for a client holds one lock for its whole
// life, and a client may hold more through IClassFactory::LockServer.
//
// The server module installs its own lock operations with
// SetModuleLockHooks; it alone decides what the last release means (the
// idle monitor of a local server). Until hooks are installed, and after
// they are removed, a plain counter of this file counts.
//
// Thread-safety: ModuleLock, ModuleUnlock and ModuleLockCount may be called
// from any thread. Install or remove hooks while no object exists; the
// hooks must stay valid while installed.
#pragma once

#include <cstdint>

namespace Toveld {

struct ModuleLockHooks {
  int32_t (*lock)();    // takes one lock, returns the new count
  int32_t (*unlock)();  // gives one back, returns the new count
  int32_t (*count)();   // the current count
};

// Installs `hooks` (null: back to the plain counter).
void SetModuleLockHooks(const ModuleLockHooks* hooks);

// Take and give back one lock; the new count.
int32_t ModuleLock();
int32_t ModuleUnlock();
int32_t ModuleLockCount();

}  // namespace Toveld
