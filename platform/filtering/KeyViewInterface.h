// KeyViewInterface: what the parser plug-in and the KeyView filter library
// ("kvfilter") agree on: the library's one export, the table of 43 entry
// points it fills, the records those entries exchange and the kit's error
// codes.
//
// The plug-in calls only the seven entries named below; the others belong
// to the kit. Every entry takes a context made by fpCreateContext, and a
// context is used by one thread at a time. Paths are 8-bit, zero-terminated.
#pragma once

#include <cstdint>

namespace Toveld {

// The kit's error codes (results of fpFilterFile).
enum KeyViewError : int32_t {
  KVERR_Success = 0,
  KVERR_DLLNotFound = 1,
  KVERR_OutOfCore = 2,
  KVERR_processCancelled = 3,
  KVERR_badInputStream = 4,
  KVERR_badOutputType = 5,
  KVERR_General = 6,
  KVERR_FormatNotSupported = 7,
  KVERR_PasswordProtected = 8,
  KVERR_ADSNotFound = 9,
  KVERR_AutoDetFail = 10,
  KVERR_AutoDetNoFormat = 11,
  KVERR_ReaderInitError = 12,
  KVERR_NoReader = 13,
  KVERR_CreateOutputFileFailed = 14,
  KVERR_CreateTempFileFailed = 15,
  KVERR_ErrorWritingToOutputFile = 16,
  KVERR_CreateProcessFailed = 17,
  KVERR_WaitForChildFailed = 18,
  KVERR_ChildTimeOut = 19,
  KVERR_ArchiveFileNotFound = 20,
  KVERR_ArchiveFatalError = 21,
};

// The record fpAutoRecFile fills (zeroed by the caller): `format`
// identifies the file's format, 0 and -1 meaning none. The rest is the
// kit's.
struct KeyViewFormatInfo {
  int32_t kitData[2];
  int32_t format;
  uint8_t moreKitData[388];
};
static_assert(sizeof(KeyViewFormatInfo) == 400);

// Types of a summary element's value, and where the value is.
enum KeyViewValueType : int32_t {
  KV_TYPE_TEXT = 1,         // data: 8-bit text (UTF-8), zero-terminated
  KV_TYPE_INTEGER = 2,      // number
  KV_TYPE_INT64 = 3,        // data: int64_t, a FILETIME or (element 9) 100-ns ticks
  KV_TYPE_BOOLEAN = 5,      // number: 0 false, otherwise true
  KV_TYPE_WIDE_TEXT = 6,    // data: UTF-16 text, zero-terminated
  KV_TYPE_DOUBLE = 7,       // data: double
};

// Element 1 holds the title, element 9 the editing time.
inline constexpr int32_t kKeyViewTitleElement = 1;
inline constexpr int32_t kKeyViewEditTimeElement = 9;

struct KeyViewSummaryElement {
  int32_t valid;  // 0: the element holds nothing
  int32_t type;   // a KeyViewValueType
  union {
    int32_t number;
    const void* data;
  } value;
  const char* name;  // UTF-8
};

// A file's summary information: `count` elements, the kit's memory until
// fpFreeSummaryInfo.
struct KeyViewSummary {
  int32_t count;
  KeyViewSummaryElement* elements;
};

extern "C" {
// Entry 0: a new context; `folder` is the kit's folder (ending with '/').
// Null on failure.
using KeyViewCreateContextFunction = void* (*)(void* reserved1, void* reserved2, const char* folder,
                                              int32_t options, uint32_t flags);
// Entry 1: releases a context.
using KeyViewReleaseContextFunction = void (*)(void* context);
// Entry 6: 0 when the file can be filtered.
using KeyViewCanFilterFileFunction = int32_t (*)(void* context, const char* path);
// Entry 9: writes the file's text as UTF-8 to `output`; 0 or a KeyViewError.
using KeyViewFilterFileFunction = int32_t (*)(void* context, const char* input, const char* output,
                                              uint32_t flags);
// Entry 10: recognises the file's format into `*info`; non-zero on success.
using KeyViewAutoRecFileFunction = int32_t (*)(void* context, const char* path, KeyViewFormatInfo* info);
// Entry 13: the file's summary information; 0 on success.
using KeyViewGetSummaryInfoFunction = int32_t (*)(void* context, const char* path, KeyViewSummary* summary);
// Entry 14: frees what entry 13 filled in.
using KeyViewFreeSummaryInfoFunction = void (*)(void* context, KeyViewSummary* summary);
// The entries the plug-in never calls.
using KeyViewKitFunction = int32_t (*)(void* context);
}

struct KeyViewInterface {
  KeyViewCreateContextFunction fpCreateContext;      // 0
  KeyViewReleaseContextFunction fpReleaseContext;    // 1
  KeyViewKitFunction kitEntries2To5[4];              // 2-5
  KeyViewCanFilterFileFunction fpCanFilterFile;      // 6
  KeyViewKitFunction kitEntries7To8[2];              // 7-8
  KeyViewFilterFileFunction fpFilterFile;            // 9
  KeyViewAutoRecFileFunction fpAutoRecFile;          // 10
  KeyViewKitFunction kitEntries11To12[2];            // 11-12
  KeyViewGetSummaryInfoFunction fpGetSummaryInfo;    // 13
  KeyViewFreeSummaryInfoFunction fpFreeSummaryInfo;  // 14
  KeyViewKitFunction kitEntries15To42[28];           // 15-42
};
static_assert(sizeof(KeyViewInterface) == 43 * sizeof(void*));

// The only revision of the table.
inline constexpr int32_t kKeyViewInterfaceRevision = 2;

extern "C" {
// The library's export: fills `*table` for `revision`; 0 on success,
// non-zero for a revision the library does not offer.
using KeyViewGetFilterInterfaceFunction = int32_t (*)(KeyViewInterface* table, int32_t revision);
}
inline constexpr char kKeyViewGetFilterInterfaceExport[] = "KV_GetFilterInterfaceEx";

}  // namespace Toveld
