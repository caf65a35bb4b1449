// FreedMemory: what the server does so that memory it frees goes back to
// the system.
//
// glibc's allocator gives each thread that contends for it an arena of its
// own (up to eight per processor) and keeps what is freed in them for
// later use: a server whose collections are deleted, closed or merged away
// kept the memory of every one it ever held. The arenas are bounded once at
// start (an arena count set in MALLOC_ARENA_MAX wins), and what the
// allocator holds free is handed back when a collection's memory goes.
//
// Thread-safety: BoundAllocatorArenas before any other thread runs;
// ReturnFreedMemory from any thread.
#pragma once

namespace Toveld {

// The arenas the server's allocator may use at most.
inline constexpr int kAllocatorArenas = 4;

// Bounds the allocator to kAllocatorArenas arenas, unless MALLOC_ARENA_MAX
// is set.
void BoundAllocatorArenas();
// Returns the allocator's free memory to the system (malloc_trim).
void ReturnFreedMemory();

}  // namespace Toveld
