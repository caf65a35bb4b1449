/*
 * Creates, copies, indexes and destroys arrays whose element type and record description sit in a
 * hidden header in front of the SAFEARRAY that callers hold. SafeArrayCreateEx lays out that block
 * and a separate zero-filled data block; the other functions step back to the header with BlockOf
 * to learn how to treat an element. CopyElement and ClearElement hold the ownership rules by type,
 * and copying, reading, replacing and destroying go through them. A zero-filled element owns
 * nothing, which is what lets a half-finished copy be destroyed.
 */
#include "platform/automation/SafeArray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/automation/Bstr.h"
#include "platform/automation/Variant.h"

namespace Toveld {
namespace {

constexpr uint16_t FADF_RECORD = 0x0020;
constexpr uint16_t FADF_HAVEVARTYPE = 0x0080;
constexpr uint16_t FADF_BSTR = 0x0100;
constexpr uint16_t FADF_VARIANT = 0x0800;
constexpr uint32_t kMaxDims = 2;

// The memory of an array: the element type and record description, which
// the SAFEARRAY's callers do not see, then the SAFEARRAY with room for a
// second bound.
struct ArrayBlock {
  VARTYPE vt;
  IRecordInfo* info;
  SAFEARRAY array;
  // The array's rgsabound has one declared entry; rgsabound[1] lands here. Raising kMaxDims needs
  // more room in this place.
  SAFEARRAYBOUND secondBound;
};

// Valid only for a SAFEARRAY made by SafeArrayCreateEx, because the header is found by subtracting
// a fixed offset from the pointer.
ArrayBlock* BlockOf(SAFEARRAY* array) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(array) - offsetof(ArrayBlock, array));
}

size_t ElementCount(const SAFEARRAY* array) {
  size_t count = 1;
  for (uint32_t i = 0; i < array->cDims; ++i) count *= array->rgsabound[i].cElements;
  return count;
}

// The bounds of left-most dimension `dim` (0-based).
const SAFEARRAYBOUND& Bound(const SAFEARRAY* array, uint32_t dim) { return array->rgsabound[array->cDims - 1 - dim]; }

// The element at `indices`, null outside the bounds.
char* ElementAt(SAFEARRAY* array, const int32_t* indices) {
  // The left-most index has stride 1. In an array created {3, 2} with lower bounds 0, indices {1,
  // 1} give 1 + 1 * 3 = element 4.
  size_t offset = 0;
  size_t stride = 1;
  for (uint32_t dim = 0; dim < array->cDims; ++dim) {
    const SAFEARRAYBOUND& bound = Bound(array, dim);
    // Widened to 64 bits because the difference of two 32-bit values may not fit in 32.
    const int64_t index = static_cast<int64_t>(indices[dim]) - bound.lLbound;
    // A dimension without elements refuses every index here.
    if (index < 0 || index >= bound.cElements) return nullptr;
    offset += static_cast<size_t>(index) * stride;
    stride *= bound.cElements;
  }
  return static_cast<char*>(array->pvData) + offset * array->cbElements;
}

// Frees what one element owns and zero-fills it.
void ClearElement(const ArrayBlock& block, char* element) {
  switch (block.vt) {
    case VT_BSTR: SysFreeString(*reinterpret_cast<BSTR*>(element)); break;
    case VT_VARIANT: VariantClear(reinterpret_cast<VARIANT*>(element)); break;
    case VT_RECORD: block.info->RecordClear(element); break;
    default: break;
  }
  // Zeroing drops the freed pointers, so clearing the element again frees nothing twice.
  std::memset(element, 0, block.array.cbElements);
}

// Copies `source` into the zero-filled element `target`.
HRESULT CopyElement(const ArrayBlock& block, const void* source, char* target) {
  // The target must be zero-filled because VariantCopy and RecordCopy clear it before writing, and
  // stale bytes would be freed as if they were owned pointers.
  switch (block.vt) {
    case VT_BSTR: {
      const BSTR text = *static_cast<const BSTR*>(source);
      // A null string stays null instead of becoming an allocated empty one.
      if (text == nullptr) return S_OK;
      BSTR copy = SysAllocStringLen(text, SysStringLen(text));
      if (copy == nullptr) return E_OUTOFMEMORY;
      *reinterpret_cast<BSTR*>(target) = copy;
      return S_OK;
    }
    case VT_VARIANT:
      return VariantCopy(reinterpret_cast<VARIANT*>(target), static_cast<const VARIANT*>(source));
    case VT_RECORD: return block.info->RecordCopy(source, target);
    default: std::memcpy(target, source, block.array.cbElements); return S_OK;
  }
}

// A result of 0 means the type cannot be stored: an unsupported type, a record without a
// description, or one whose size is 0 or cannot be read. SafeArrayCreateEx then returns null.
uint32_t ElementSize(VARTYPE vt, IRecordInfo* info) {
  switch (vt) {
    case VT_VARIANT: return sizeof(VARIANT);
    case VT_BSTR: return sizeof(BSTR);
    case VT_UI1: return 1;
    case VT_RECORD: {
      uint32_t size = 0;
      if (info == nullptr || FAILED(info->GetSize(&size))) return 0;
      return size;
    }
    default: return 0;
  }
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds) {
  // Records need a description, which this signature has no way to pass.
  if (vt == VT_RECORD) return nullptr;
  return SafeArrayCreateEx(vt, dims, bounds, nullptr);
}

SAFEARRAY* SafeArrayCreateEx(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds, void* extra) {
  // `extra` is ignored for other types, so a non-null `info` in the header marks a record array.
  IRecordInfo* info = vt == VT_RECORD ? static_cast<IRecordInfo*>(extra) : nullptr;
  const uint32_t elementSize = ElementSize(vt, info);
  if (elementSize == 0 || dims < 1 || dims > kMaxDims || bounds == nullptr) return nullptr;
  size_t count = 1;
  for (uint32_t i = 0; i < dims; ++i) {
    // Dividing instead of multiplying keeps the test itself from overflowing: it checks that count
    // * cElements * elementSize fits in size_t. Empty dimensions skip it to avoid dividing by
    // zero, and make the count 0.
    if (bounds[i].cElements != 0 && count > SIZE_MAX / elementSize / bounds[i].cElements) return nullptr;
    count *= bounds[i].cElements;
  }
  auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
  if (block == nullptr) return nullptr;
  // At least one byte, so that an empty array still has data to access.
  void* data = std::calloc(count == 0 ? 1 : count, elementSize);
  if (data == nullptr) {
    std::free(block);
    return nullptr;
  }
  block->vt = vt;
  block->info = info;
  // The reference is taken once both allocations have succeeded, so the failure paths above have
  // nothing to release.
  if (info) info->AddRef();
  SAFEARRAY& array = block->array;
  array.cDims = static_cast<uint16_t>(dims);
  array.fFeatures = FADF_HAVEVARTYPE | (vt == VT_BSTR ? FADF_BSTR : 0) | (vt == VT_VARIANT ? FADF_VARIANT : 0) |
                    (vt == VT_RECORD ? FADF_RECORD : 0);
  array.cbElements = elementSize;
  array.pvData = data;
  // Callers give left-most first and storage is right-most first: {3 rows, 2 columns} is kept as
  // rgsabound[0] = 2 columns, rgsabound[1] = 3 rows.
  for (uint32_t i = 0; i < dims; ++i) array.rgsabound[dims - 1 - i] = bounds[i];
  return &array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  // Someone still holds the pointer from SafeArrayAccessData, so nothing is touched.
  if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
  ArrayBlock* block = BlockOf(array);
  const size_t count = ElementCount(array);
  char* data = static_cast<char*>(array->pvData);
  for (size_t i = 0; i < count; ++i) ClearElement(*block, data + i * array->cbElements);
  std::free(data);
  // Released after the loop, because clearing record elements calls through the description.
  if (block->info) block->info->Release();
  std::free(block);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** out) {
  *out = nullptr;
  if (source == nullptr) return S_OK;
  const ArrayBlock* sourceBlock = BlockOf(source);
  SAFEARRAYBOUND bounds[kMaxDims];
  // Bound undoes the reversed storage, giving the left-most first order that SafeArrayCreateEx
  // expects.
  for (uint32_t dim = 0; dim < source->cDims; ++dim) bounds[dim] = Bound(source, dim);
  SAFEARRAY* copy = SafeArrayCreateEx(sourceBlock->vt, source->cDims, bounds, sourceBlock->info);
  // Whatever made the creation fail is reported as out of memory.
  if (copy == nullptr) return E_OUTOFMEMORY;
  const size_t count = ElementCount(source);
  for (size_t i = 0; i < count; ++i) {
    // Both arrays have the same type and bounds, so one byte offset serves both and no index
    // arithmetic is needed.
    const size_t offset = i * source->cbElements;
    const HRESULT result = CopyElement(*sourceBlock, static_cast<const char*>(source->pvData) + offset,
                                       static_cast<char*>(copy->pvData) + offset);
    if (FAILED(result)) {
      // The elements not reached yet are still zero, so destroying the partial copy frees just
      // what was duplicated. The copy starts with no locks, even if the source is locked, so the
      // destroy is not refused.
      SafeArrayDestroy(copy);
      return result;
    }
  }
  *out = copy;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
  if (array == nullptr || data == nullptr) return E_INVALIDARG;
  // Locks are counted: two accesses need two unaccesses before SafeArrayDestroy will work.
  ++array->cLocks;
  *data = array->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  // Without this test the unsigned count would wrap to its maximum and the array would stay
  // locked.
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const int32_t* indices, void* value) {
  if (array == nullptr || indices == nullptr || value == nullptr) return E_INVALIDARG;
  const char* element = ElementAt(array, indices);
  if (element == nullptr) return DISP_E_BADINDEX;
  const ArrayBlock& block = *BlockOf(array);
  // The target's old content is not the array's to free.
  if (block.vt == VT_VARIANT) VariantInit(static_cast<VARIANT*>(value));
  else if (block.vt == VT_RECORD) block.info->RecordInit(value);
  else std::memset(value, 0, array->cbElements);
  // `value` was emptied above without freeing, as CopyElement requires; a failed copy leaves it
  // owning nothing.
  return CopyElement(block, element, static_cast<char*>(value));
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const int32_t* indices, const void* value) {
  if (array == nullptr || indices == nullptr) return E_INVALIDARG;
  char* element = ElementAt(array, indices);
  if (element == nullptr) return DISP_E_BADINDEX;
  const ArrayBlock& block = *BlockOf(array);
  // A BSTR array is handed the string itself; the other types a pointer.
  const BSTR text = block.vt == VT_BSTR ? static_cast<BSTR>(const_cast<void*>(value)) : nullptr;
  // For strings the source is the address of the local `text`, so a null string is a valid value
  // and passes the test below, while a null pointer for another type is refused.
  const void* source = block.vt == VT_BSTR ? &text : value;
  if (source == nullptr) return E_INVALIDARG;
  // The old value goes before the new one is copied, so if the copy fails the element is left
  // empty rather than restored.
  ClearElement(block, element);
  return CopyElement(block, source, element);
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dim, int32_t* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  *bound = Bound(array, dim - 1).lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dim, int32_t* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
  // The upper bound is inclusive: lower bound 1 with 5 elements gives 5. An empty dimension gives
  // one less than its lower bound, so a loop from lower to upper runs zero times.
  const SAFEARRAYBOUND& b = Bound(array, dim - 1);
  *bound = static_cast<int32_t>(b.lLbound + static_cast<int64_t>(b.cElements) - 1);
  return S_OK;
}

uint32_t SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
  if (array == nullptr || vt == nullptr) return E_INVALIDARG;
  *vt = BlockOf(array)->vt;
  return S_OK;
}

HRESULT SafeArrayGetRecordInfo(SAFEARRAY* array, IRecordInfo** info) {
  if (array == nullptr || info == nullptr) return E_INVALIDARG;
  *info = BlockOf(array)->info;
  // Arrays of other types have no description, so they end here with `*info` null.
  if (*info == nullptr) return E_INVALIDARG;
  (*info)->AddRef();
  return S_OK;
}

}  // namespace Toveld
