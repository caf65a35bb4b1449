/*
 * Turns a file into a host document by way of a COM IFilter. ParseFile takes the entry points from
 * the shared library, obtains a filter by storage or by path, and lets ReadChunks pull text and a
 * title until the chunks run out. For a file that opened as a storage, ReadSummary then overrides
 * the title and fills summaryPairs_. Filter and storage are released before the document is built
 * from the gathered strings. summaryPairs_ is never cleared, so each parse needs its own object.
 */
#include "parsers/fennick/IFilterParser.h"

#include <algorithm>

#include "parsers/fennick/HostFunctions.h"
#include "parsers/fennick/IFilterLibrary.h"
#include "parsers/fennick/LibrarySetUp.h"
#include "platform/com/ComPtr.h"
#include "platform/filtering/PropertyStorage.h"
#include "platform/filtering/TaskMemory.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// Canonical paragraphs, hard line breaks and spaces; index attributes only.
constexpr uint32_t kInitFlags = IFILTER_INIT_CANON_PARAGRAPHS | IFILTER_INIT_HARD_LINE_BREAKS |
                                IFILTER_INIT_CANON_SPACES | IFILTER_INIT_APPLY_INDEX_ATTRIBUTES |
                                IFILTER_INIT_INDEXING_ONLY;
constexpr size_t kTextBufferUnits = 1024;
// Text up to this many units is appended without reallocating; longer text still grows the string.
constexpr size_t kReservedTextUnits = 100000;

// The attribute name of a summary property; null for those not kept.
const WChar* SummaryPropertyName(PROPID id) {
  switch (id) {
    case PIDSI_TITLE: return u"title";
    case PIDSI_SUBJECT: return u"subject";
    case PIDSI_AUTHOR: return u"author";
    case PIDSI_KEYWORDS: return u"keywords";
    case PIDSI_COMMENTS: return u"comments";
    case PIDSI_TEMPLATE: return u"template";
    case PIDSI_LASTAUTHOR: return u"lastsavedby";
    case PIDSI_REVNUMBER: return u"revisionnumber";
    default: return nullptr;
  }
}

// The set must match as well as the id, because property ids are unique only within their set: id
// 2 of another set is not the title.
bool IsSummaryTitle(const FULLPROPSPEC& property) {
  return property.guidPropSet == FMTID_SummaryInformation && property.psProperty.ulKind == PRSPEC_PROPID &&
         property.psProperty.propid == PIDSI_TITLE;
}

// An empty string counts as blank, because all_of holds for an empty range.
bool IsBlank(const WString& text) {
  return std::all_of(text.begin(), text.end(), [](WChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); });
}

uint32_t Code(HRESULT result) { return static_cast<uint32_t>(result); }

// Appends `length` units of a text chunk, line breaks as paragraph
// separators and the Unicode hyphen as '-'.
void AppendChunkText(const WChar* units, size_t length, WString& text) {
  // Units are mapped one by one, so a CR LF pair gives two separators: "a\r\nb" becomes a, U+2029,
  // U+2029, b.
  for (size_t i = 0; i < length; ++i) {
    const WChar c = units[i];
    if (c == u'\n' || c == u'\r') {
      text.push_back(u'\u2029');
    } else if (c == u'\u2010') {
      text.push_back(u'-');
    } else {
      text.push_back(c);
    }
  }
}

// The title held by a value of the summary title: 8-bit text is UTF-8,
// wide text is taken as it is; other types hold none.
void TakeTitle(const PROPVARIANT& value, WString& title) {
  switch (value.vt) {
    // A null 8-bit pointer keeps the title found earlier, while a null wide or BSTR pointer
    // empties it.
    case VT_LPSTR:
      if (value.pszVal) title = UTF8ToWide(value.pszVal);
      break;
    case VT_LPWSTR: title = value.pwszVal ? WString(value.pwszVal) : WString(); break;
    case VT_BSTR: title = value.bstrVal ? WString(value.bstrVal) : WString(); break;
    default: break;
  }
}

}  // namespace

IDocument* IFilterParser::Parse(const char*, int, int, bool*, bool*, IString*, IStringArray*) { return nullptr; }

IDocument* IFilterParser::ParseFile(const WChar* path, int, bool*, bool*, IString*, IStringArray*) {
  const IFilterLibrary* library = SharedIFilterLibrary();
  if (library == nullptr) return nullptr;
  const BindIFilterFromStorageFunction bind = library->BindIFilterFromStorage();
  const LoadIFilterFunction load = library->LoadIFilter();
  if ((bind == nullptr && load == nullptr) || path == nullptr) return nullptr;

  ComPtr<IStorage> storage;
  ComPtr<IFilter> filter;
  if (bind != nullptr) {
    const StgOpenStorageFunction open = library->StgOpenStorage();
    // Opening fails for a file that is not a structured storage; the filter is then looked up by
    // path below.
    if (open && SUCCEEDED(open(path, nullptr, STGM_SHARE_DENY_WRITE, nullptr, 0, storage.Out())) && storage) {
      HostLog(3, "%ls opened\n", path);
      // The storage stays open when only the binding fails, so a filter loaded by path can still
      // be combined with the storage's summary.
      if (FAILED(bind(storage.get(), nullptr, filter.OutVoid()))) filter.Reset();
    } else {
      storage.Reset();
    }
  }
  if (!filter && load != nullptr) {
    if (FAILED(load(path, nullptr, filter.OutVoid()))) filter.Reset();
  }
  if (!filter) {
    HostLog(2, "Couldn't open %ls using IFilter's\n", path);
    return nullptr;
  }
  uint32_t filterFlags = 0;
  const HRESULT init = filter->Init(kInitFlags, 0, nullptr, &filterFlags);
  if (FAILED(init)) {
    HostLog(2, "Couldn't open %ls using IFilter (init failed 0x%x)", path, Code(init));
    return nullptr;
  }

  WString text;
  text.reserve(kReservedTextUnits);
  WString title;
  try {
    // False gives up the file together with the text gathered so far; only an exception keeps that
    // text.
    if (!ReadChunks(*filter, path, text, title)) return nullptr;
    if (storage) ReadSummary(*storage, title);
  } catch (...) {
    // What was gathered before the filter or the storage failed is kept.
  }
  // This comes after both title sources, so a summary title of nothing but spaces is replaced by
  // the path too.
  if (IsBlank(title)) title = path;
  // The filter may be bound to the storage, so it is released first.
  filter.Reset();
  storage.Reset();

  IDocument* document = CreateHostDocument();
  if (document == nullptr) return nullptr;
  try {
    document->SetText(text.c_str());
    document->AddStringAttribute(u"__title", title.c_str());
    for (const auto& [name, value] : summaryPairs_) document->AddStringAttribute(name.c_str(), value.c_str());
  } catch (...) {
    // The document goes as far as it was filled.
  }
  return document;
}

bool IFilterParser::ReadChunks(IFilter& filter, const WChar* path, WString& text, WString& title) {
  for (;;) {
    STAT_CHUNK chunk{};
    const HRESULT result = filter.GetChunk(&chunk);
    if (result == FILTER_E_END_OF_CHUNKS) return true;
    // An embedding or link that cannot be filtered costs only its own chunk; the next GetChunk
    // moves on.
    if (result == FILTER_E_EMBEDDING_UNAVAILABLE || result == FILTER_E_LINK_UNAVAILABLE) continue;
    if (result != S_OK) {
      HostLog(2, "Error parsing %ls return code=0x%x", path, Code(result));
      return false;
    }
    if (chunk.flags & CHUNK_VALUE) {
      if (!IsSummaryTitle(chunk.attribute)) continue;
      PROPVARIANT* value = nullptr;
      // The caller owns the returned value: PropVariantClear frees what it points to,
      // CoTaskMemFree the structure itself. The title must therefore be copied out before either
      // call.
      if (SUCCEEDED(filter.GetValue(&value)) && value != nullptr) {
        TakeTitle(*value, title);
        PropVariantClear(value);
        CoTaskMemFree(value);
      }
    } else if (chunk.flags & CHUNK_TEXT) {
      WChar buffer[kTextBufferUnits];
      // A failure code marks the end of the chunk's text. FILTER_S_LAST_TEXT is a success code, so
      // that piece is still appended and the following call ends the loop. A chunk of 2500 units
      // can come as 1024, 1024 and 452.
      for (;;) {
        // GetText takes the capacity and returns the count in the same variable, so it is set
        // again before each call.
        uint32_t length = kTextBufferUnits;
        if (FAILED(filter.GetText(&length, buffer))) break;
        // The minimum keeps the read inside the buffer should a filter report more units than it
        // was offered.
        AppendChunkText(buffer, std::min<size_t>(length, kTextBufferUnits), text);
      }
    }
  }
}

// Goes from the storage to its property sets, then to the summary set and its enumerator. A
// failure at one of these steps returns quietly, and the title from the chunks stands.
void IFilterParser::ReadSummary(IStorage& storage, WString& title) {
  ComPtr<IPropertySetStorage> sets;
  if (FAILED(storage.QueryInterface(IID_IPropertySetStorage, sets.OutVoid())) || !sets) return;
  ComPtr<IPropertyStorage> summary;
  if (FAILED(sets->Open(FMTID_SummaryInformation, STGM_READ | STGM_SHARE_EXCLUSIVE, summary.Out())) || !summary) {
    return;
  }
  ComPtr<IEnumSTATPROPSTG> properties;
  if (FAILED(summary->Enum(properties.Out())) || !properties) return;
  for (;;) {
    STATPROPSTG property{};
    uint32_t fetched = 0;
    const HRESULT next = properties->Next(1, &property, &fetched);
    // The enumerator allocates the name for the caller. Properties are matched by id here, so the
    // name is freed at once, before the loop can return.
    if (fetched == 1) CoTaskMemFree(property.lpwstrName);
    if (next != S_OK || fetched != 1) return;
    const WChar* name = SummaryPropertyName(property.propid);
    PROPSPEC spec{};
    spec.ulKind = PRSPEC_PROPID;
    spec.propid = property.propid;
    PROPVARIANT value;
    PropVariantInit(&value);
    if (FAILED(summary->ReadMultiple(1, &spec, &value))) continue;
    // Summary texts are 8-bit; a value of any other type is not text and
    // is passed over.
    if (name != nullptr && value.vt == VT_LPSTR && value.pszVal != nullptr) {
      WString text = UTF8ToWide(value.pszVal);
      // The title is copied because the next line moves the text away. An empty summary title also
      // replaces the earlier one, and ParseFile then falls back to the path.
      if (property.propid == PIDSI_TITLE) title = text;
      summaryPairs_.emplace_back(name, std::move(text));
    }
    PropVariantClear(&value);
  }
}

}  // namespace Toveld
