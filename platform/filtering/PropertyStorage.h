// PropertyStorage: the property sets of a structured storage:
// IPropertySetStorage (the sets of one storage), IPropertyStorage (one set)
// and IEnumSTATPROPSTG (the properties of one set).
//
// Thread-safety: each object is used by one thread.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"
#include "platform/filtering/PropVariant.h"
#include "platform/filtering/PropertySpec.h"

namespace Toveld {

// {0000013A-0000-0000-C000-000000000046}
inline constexpr IID IID_IPropertySetStorage = {
    0x0000013A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000138-0000-0000-C000-000000000046}
inline constexpr IID IID_IPropertyStorage = {
    0x00000138, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000139-0000-0000-C000-000000000046}
inline constexpr IID IID_IEnumSTATPROPSTG = {
    0x00000139, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// One property of a set, as its enumeration gives it. `lpwstrName` (null
// for an unnamed property) is CoTaskMemAlloc'd and belongs to the caller.
struct STATPROPSTG {
  char16_t* lpwstrName;
  PROPID propid;
  VARTYPE vt;
};

class IEnumSTATPROPSTG : public IUnknown {
 public:
  // Fills up to `count` entries of `entries` and sets `*fetched` to how
  // many: S_OK when all `count` were filled, S_FALSE when the set ran out.
  virtual HRESULT Next(uint32_t count, STATPROPSTG* entries, uint32_t* fetched) = 0;

 protected:
  ~IEnumSTATPROPSTG() = default;
};

class IPropertyStorage : public IUnknown {
 public:
  // Reads the `count` properties of `specs` into `values` (VT_EMPTY for one
  // the set lacks): S_OK, S_FALSE when the set has none of them, or a
  // failure.
  virtual HRESULT ReadMultiple(uint32_t count, const PROPSPEC* specs, PROPVARIANT* values) = 0;
  // An enumeration of the set's properties.
  virtual HRESULT Enum(IEnumSTATPROPSTG** enumeration) = 0;

 protected:
  ~IPropertyStorage() = default;
};

class IPropertySetStorage : public IUnknown {
 public:
  // Opens the set `set` with the STGM `mode`; STG_E_FILENOTFOUND when the
  // storage has no such set.
  virtual HRESULT Open(REFFMTID set, uint32_t mode, IPropertyStorage** storage) = 0;

 protected:
  ~IPropertySetStorage() = default;
};

}  // namespace Toveld
