// FreedMemory: what the server does so that memory it frees goes back to
// the system.
//
// The server and the benchmarks allocate through jemalloc: the target
// toveld_allocator links it ahead of the C library, so that it serves every
// allocation of the process, the Java VM's and the plug-ins' too. Its
// per-thread caches and many arenas keep concurrent searches off each
// other's locks (glibc's allocator, bounded to few arenas so that it kept
// no memory of deleted collections, made them wait there), and it gives
// pages it has not used for some seconds back to the system by itself.
// A collection that is deleted or destroyed frees much at once: that is
// handed back at once.
//
// Thread-safety: any thread.
#pragma once

namespace Toveld {

// Returns the allocator's free memory to the system: every jemalloc arena
// is purged when jemalloc serves the process; otherwise (a sanitized build,
// a program without toveld_allocator) the C library's heap is trimmed.
void ReturnFreedMemory();

}  // namespace Toveld
