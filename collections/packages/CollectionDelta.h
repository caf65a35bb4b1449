// CollectionDelta: delta and purge packages, which copy a collection to
// another one incrementally as zip archives (PackageWriter, PackageReader).
//
// A delta holds what changed since a time: the documents inserted after it
// (a merged copy of the index from the first such document on: the segment
// files and "en0segments"), the URLs deleted after it ("Deleted.txt") and
// the collection's settings file ("collections"). When the time lies at or
// before the collection's last purge, the package is a purge package
// instead: it also holds the empty entry "purge" and every document, and
// applying it first removes every document of the receiver.
//
// Both operations work in a folder of their own inside the collection
// folder (DeltaWorkingFolder), gone when they return or raise. An error
// ends the operation; an apply checks the package before it changes
// anything, and what it had already changed when a later step failed
// (purge, deletions, settings) stays. The package's documents go into the
// collection's own folder whole or not at all: the index never lists a
// segment of the working folder once that folder is gone. The index side
// allows packages of a collection with one open partition only
// (IndexManager::WriteMergedCopy raises 3 otherwise).
#pragma once

#include <cstdint>

#include "collections/packages/CollectionDeltaHost.h"
#include "runtime/Text.h"

namespace Toveld {

// What BuildCollectionDelta answers.
inline constexpr int32_t kDeltaWritten = 0;
inline constexpr int32_t kDeltaNothingChanged = 1;

// Optimizes the collection and writes the package of what changed after
// `since` (seconds since 1970) to `packagePath`. kDeltaNothingChanged, and
// no package file, when no document was inserted and no URL deleted after
// it. Raises 49 when the collection has no sort key for "__inserted", 45
// (path) when the package cannot be created, the errors of the index's
// copy and export and of PackageWriter (a package that could not be
// finished is deleted).
int32_t BuildCollectionDelta(CollectionDeltaHost& collection, int32_t since, const WString& packagePath);

// Applies the package at `packagePath`: extracts it into the working folder
// (PackageReader, whose checks refuse a hostile package before anything is
// written; it may unpack to the collection's package limit, and to no more
// than the collection's disk holds free less the limits' margin: 51
// otherwise) and checks it whole: its settings file must read whole into a
// registry (47) and its segments must open (the errors of opening them).
// Only then does it change the collection: purges it when it is a purge
// package, removes the URLs it lists, takes the attribute tables of its
// settings file into the settings (CollectionSettingsFile::ReplaceFrom;
// the partition list and every other setting stay the collection's), takes
// its segments into the first partition (IndexManager::ReloadSegments,
// which moves their documents into its folder) and optimizes the
// collection.
// Raises the errors of each step; a package that fails its checks leaves
// the collection as it was.
void ApplyCollectionDelta(CollectionDeltaHost& collection, const WString& packagePath);

}  // namespace Toveld
