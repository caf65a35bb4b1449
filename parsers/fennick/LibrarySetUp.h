// LibrarySetUp: the state this library's parsers share, set up by the
// first initialisation of the library and torn down by its last unload
// (InitializationCount): the IFilter library first, then the KeyView kit
// and its pool. Both are looked for beside this library's own file,
// wherever it was loaded from.
//
// The state lives exactly from that set-up to that tear-down. It is never
// destroyed at exit: a host that still holds the library then tears it
// down in its own order (or not at all), and an exit-time destructor here
// would free the pool and the kit under the host's unload.
//
// Thread-safety: SetUpLibrary and TearDownLibrary are called by the
// life-cycle exports, one at a time, never while a parse runs; the
// accessors may be called from any thread.
#pragma once

namespace Toveld {

class IFilterLibrary;
class KeyViewLibrary;

void SetUpLibrary();
void TearDownLibrary();

// The shared parts; null before the set-up and after the tear-down.
IFilterLibrary* SharedIFilterLibrary();
KeyViewLibrary* SharedKeyViewLibrary();

}  // namespace Toveld
