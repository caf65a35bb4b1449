// The exports of the document-filter library that the parser plug-in
// loads as "query.dll": the filter of a file or of a structured storage,
// and the opening of a file as a structured storage. Files are plain text
// or scripts (FilterScript). Nothing else leaves the library (Query.map).

#include <new>
#include <type_traits>

#include "platform/filtering/FilterLibrary.h"
#include "platform/filtering/query/FilterScript.h"
#include "platform/filtering/query/ScriptedFilter.h"
#include "platform/filtering/query/ScriptedStorage.h"
#include "runtime/FileSystem.h"

#define QUERY_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Toveld;

namespace {

// A new filter of `script` in `*filter`.
HRESULT NewFilter(std::shared_ptr<const FilterScript> script, void** filter) {
  *filter = static_cast<IFilter*>(new (std::nothrow) ScriptedFilter(std::move(script)));
  return *filter ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

QUERY_EXPORT HRESULT LoadIFilter(const char16_t* path, IUnknown* outer, void** filter) {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  if (path == nullptr || outer != nullptr) return E_INVALIDARG;
  try {
    std::shared_ptr<const FilterScript> script = FilterScript::Load(NativePath(path));
    if (!script) return E_FAIL;
    return NewFilter(std::move(script), filter);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

QUERY_EXPORT HRESULT BindIFilterFromStorage(IStorage* storage, IUnknown* outer, void** filter) {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  auto* ours = dynamic_cast<ScriptedStorage*>(storage);
  if (ours == nullptr || outer != nullptr) return E_INVALIDARG;
  return NewFilter(ours->script(), filter);
}

QUERY_EXPORT HRESULT StgOpenStorage(const char16_t* path, IStorage* priority, uint32_t, char16_t** exclude,
                                    uint32_t reserved, IStorage** storage) {
  if (storage == nullptr) return E_POINTER;
  *storage = nullptr;
  if (path == nullptr || priority != nullptr || exclude != nullptr || reserved != 0) return E_INVALIDARG;
  try {
    std::shared_ptr<const FilterScript> script = FilterScript::Load(NativePath(path));
    if (!script) return STG_E_FILENOTFOUND;
    if (!script->storage) return STG_E_FILEALREADYEXISTS;
    *storage = new (std::nothrow) ScriptedStorage(std::move(script));
    return *storage ? S_OK : E_OUTOFMEMORY;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

static_assert(std::is_same_v<decltype(&LoadIFilter), LoadIFilterFunction>);
static_assert(std::is_same_v<decltype(&BindIFilterFromStorage), BindIFilterFromStorageFunction>);
static_assert(std::is_same_v<decltype(&StgOpenStorage), StgOpenStorageFunction>);
