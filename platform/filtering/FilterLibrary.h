// FilterLibrary: the entry points of the system's document-filter library
// ("query.dll"), through which a file's filter and its structured storage
// are found. A library that lacks one of them does without it.
//
// Each entry point hands over a reference to the object it stores; the
// caller releases it.
#pragma once

#include <cstdint>

#include "platform/HResult.h"
#include "platform/Unknown.h"
#include "platform/filtering/Storage.h"

namespace Toveld {

extern "C" {
// The filter registered for the file at `path` (zero-terminated): an
// IFilter in `*filter`. `outer` must be null (no aggregation).
using LoadIFilterFunction = HRESULT (*)(const char16_t* path, IUnknown* outer, void** filter);
// The filter of an open structured storage: an IFilter in `*filter`.
using BindIFilterFromStorageFunction = HRESULT (*)(IStorage* storage, IUnknown* outer, void** filter);
// Opens the file at `path` as a structured storage with the STGM `mode`;
// STG_E_FILEALREADYEXISTS when it is not one. `priority` and `exclude`
// must be null, `reserved` 0.
using StgOpenStorageFunction = HRESULT (*)(const char16_t* path, IStorage* priority, uint32_t mode,
                                           char16_t** exclude, uint32_t reserved, IStorage** storage);
}

inline constexpr char kLoadIFilterExport[] = "LoadIFilter";
inline constexpr char kBindIFilterFromStorageExport[] = "BindIFilterFromStorage";
inline constexpr char kStgOpenStorageExport[] = "StgOpenStorage";

}  // namespace Toveld
