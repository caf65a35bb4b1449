// Filter: IFilter, a document filter that hands out a file's text and
// property values as a sequence of chunks, with its structures and result
// codes.
//
// The caller calls Init once, then GetChunk until it answers
// FILTER_E_END_OF_CHUNKS. After a text chunk, GetText gives its text in
// pieces of at most the buffer's size (S_OK, or FILTER_S_LAST_TEXT for the
// last piece) until FILTER_E_NO_MORE_TEXT; after a value chunk, GetValue
// gives its value once, as a CoTaskMemAlloc'd PROPVARIANT that the caller
// clears and frees.
//
// Thread-safety: a filter is used by one thread.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"
#include "platform/filtering/PropVariant.h"
#include "platform/filtering/PropertySpec.h"

namespace Toveld {

// {89BCB740-6119-101A-BCB7-00DD010655AF}
inline constexpr IID IID_IFilter = {0x89BCB740, 0x6119, 0x101A, {0xBC, 0xB7, 0x00, 0xDD, 0x01, 0x06, 0x55, 0xAF}};

// Flags of Init.
inline constexpr uint32_t IFILTER_INIT_CANON_PARAGRAPHS = 0x1;
inline constexpr uint32_t IFILTER_INIT_HARD_LINE_BREAKS = 0x2;
inline constexpr uint32_t IFILTER_INIT_CANON_HYPHENS = 0x4;
inline constexpr uint32_t IFILTER_INIT_CANON_SPACES = 0x8;
inline constexpr uint32_t IFILTER_INIT_APPLY_INDEX_ATTRIBUTES = 0x10;
inline constexpr uint32_t IFILTER_INIT_APPLY_OTHER_ATTRIBUTES = 0x20;
inline constexpr uint32_t IFILTER_INIT_INDEXING_ONLY = 0x40;
inline constexpr uint32_t IFILTER_INIT_SEARCH_LINKS = 0x80;
inline constexpr uint32_t IFILTER_INIT_FILTER_OWNED_VALUE_OK = 0x200;

// Result codes of the filter's operations.
inline constexpr HRESULT FILTER_E_END_OF_CHUNKS = MakeHResult(0x80041700);
inline constexpr HRESULT FILTER_E_NO_MORE_TEXT = MakeHResult(0x80041701);
inline constexpr HRESULT FILTER_E_NO_MORE_VALUES = MakeHResult(0x80041702);
inline constexpr HRESULT FILTER_E_ACCESS = MakeHResult(0x80041703);
inline constexpr HRESULT FILTER_E_NO_TEXT = MakeHResult(0x80041705);
inline constexpr HRESULT FILTER_E_NO_VALUES = MakeHResult(0x80041706);
inline constexpr HRESULT FILTER_E_EMBEDDING_UNAVAILABLE = MakeHResult(0x80041707);
inline constexpr HRESULT FILTER_E_LINK_UNAVAILABLE = MakeHResult(0x80041708);
inline constexpr HRESULT FILTER_S_LAST_TEXT = MakeHResult(0x00041709);
inline constexpr HRESULT FILTER_S_LAST_VALUES = MakeHResult(0x0004170A);
inline constexpr HRESULT FILTER_E_PASSWORD = MakeHResult(0x8004170B);
inline constexpr HRESULT FILTER_E_UNKNOWNFORMAT = MakeHResult(0x8004170C);

// STAT_CHUNK::flags.
enum CHUNKSTATE : uint32_t { CHUNK_TEXT = 0x1, CHUNK_VALUE = 0x2 };

// STAT_CHUNK::breakType: how the chunk parts from the one before it.
enum CHUNK_BREAKTYPE : uint32_t { CHUNK_NO_BREAK = 0, CHUNK_EOW = 1, CHUNK_EOS = 2, CHUNK_EOP = 3, CHUNK_EOC = 4 };

// What GetChunk tells of the chunk it moved to.
struct STAT_CHUNK {
  uint32_t idChunk;
  CHUNK_BREAKTYPE breakType;
  CHUNKSTATE flags;
  uint32_t locale;
  FULLPROPSPEC attribute;  // the property the chunk holds
  uint32_t idChunkSource;
  uint32_t cwcStartSource;
  uint32_t cwcLenSource;
};

// A stretch of text within a chunk.
struct FILTERREGION {
  uint32_t idChunk;
  uint32_t cwcStart;
  uint32_t cwcExtent;
};

class IFilter : public IUnknown {
 public:
  // Prepares the filter; `flags` are IFILTER_INIT flags, `attributes` the
  // properties wanted (none: the filter's choice). `*outFlags` receives the
  // filter's own flags.
  virtual HRESULT Init(uint32_t flags, uint32_t attributeCount, const FULLPROPSPEC* attributes,
                       uint32_t* outFlags) = 0;
  // Moves to the next chunk and describes it in `*chunk`.
  virtual HRESULT GetChunk(STAT_CHUNK* chunk) = 0;
  // Copies up to `*length` units of the current text chunk to `buffer` and
  // sets `*length` to the units copied.
  virtual HRESULT GetText(uint32_t* length, char16_t* buffer) = 0;
  // Stores the current value chunk's value in `*value`.
  virtual HRESULT GetValue(PROPVARIANT** value) = 0;
  // An object over a region of the document's text.
  virtual HRESULT BindRegion(FILTERREGION region, REFIID iid, void** object) = 0;

 protected:
  ~IFilter() = default;
};

}  // namespace Toveld
