// LibrarySetUp: the state this library's parsers share, set up by the
// first initialisation of the library and torn down by its last unload
// (InitializationCount): the IFilter library first, then the KeyView kit
// and its pool. Both are looked for beside this library's own file,
// wherever it was loaded from.
//
// Thread-safety: called by the life-cycle exports, one at a time.
#pragma once

namespace Toveld {

void SetUpLibrary();
void TearDownLibrary();

}  // namespace Toveld
