// CollectionFolders: where a listed collection lives on disk, and which
// names may be listed at all.
//
// A collection's name becomes the name of its folder (for a collection made
// in the default collections folder) and of its log file, so a name is one
// plain file name: not empty, not "." or "..", without '/', '\', NUL or
// control characters; a new name also holds no unpaired surrogate, which no
// file name on disk lists back as. Folders are made with the native
// separator '/'; folders given by clients or stored files may end with '\'
// as well. A folder a client gives holds no control character (the system
// would cut it at a NUL).
//
// Pure functions of their arguments; callable from any thread.
#pragma once

#include "runtime/Text.h"

namespace Toveld {

// Raises 64 (the name) when `name` cannot be a new collection name (see
// above).
void CheckCollectionName(WStringView name);
// The same for a name read from the list of collections, which may hold
// unpaired surrogates: a name listed before is opened as it was.
void CheckListedCollectionName(WStringView name);

// Raise 87 when the folder `path` a client gives for a collection or a
// partition holds a control character, 82 when it is not absolute (it
// would be found from whatever the server's working directory happens to
// be).
void CheckCollectionFolder(WStringView path);
void CheckPartitionFolder(WStringView path);

// Whether the folders `a` and `b` (each with or without a trailing '/' or
// '\') are one folder: the same path once "." and ".." are taken out and
// the links of what exists are followed.
bool IsSameFolder(WStringView a, WStringView b);

// `path` followed by '/' unless it already ends with '/' or '\' (an existing
// collection's folder as it is listed).
WString WithTrailingSeparator(WStringView path);

// The folder of a collection made under `name`: its sub-folder of the name
// in `base`, or in `defaultPath` when `base` is empty; it ends with '/'.
WString NewCollectionFolder(WStringView base, WStringView defaultPath, WStringView name);

}  // namespace Toveld
