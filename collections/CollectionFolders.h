// CollectionFolders: where a listed collection lives on disk, and which
// names may be listed at all.
//
// A collection's name becomes the name of its folder (for a collection made
// in the default collections folder) and of its log file, so a name is one
// plain file name: not empty, not "." or "..", without '/', '\', NUL or
// control characters. Folders are made with the native separator '/';
// folders given by clients or stored files may end with '\' as well.
//
// Pure functions of their arguments; callable from any thread.
#pragma once

#include "runtime/Text.h"

namespace Toveld {

// Raises 64 (the name) when `name` cannot be a collection name (see above).
void CheckCollectionName(WStringView name);

// `path` followed by '/' unless it already ends with '/' or '\' (an existing
// collection's folder as it is listed).
WString WithTrailingSeparator(WStringView path);

// The folder of a collection made under `name`: its sub-folder of the name
// in `base`, or in `defaultPath` when `base` is empty; it ends with '/'.
WString NewCollectionFolder(WStringView base, WStringView defaultPath, WStringView name);

}  // namespace Toveld
