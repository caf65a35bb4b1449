// Dispatch: IDispatch, the late-bound face of an automation object, and the
// records of a late-bound call.
//
// GetIDsOfNames turns a member name (names[0]) and names of its parameters
// (names[1..]) into dispatch identifiers; Invoke calls a member by its
// identifier with the arguments of DISPPARAMS: `rgvarg` holds the named
// arguments first, then the positional ones in reverse order (the last
// parameter first). A property put passes its value as the one named
// argument DISPID_PROPERTYPUT. When the member fails, Invoke answers
// DISP_E_EXCEPTION and describes the failure in the EXCEPINFO.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"
#include "platform/automation/Bstr.h"
#include "platform/automation/Variant.h"

namespace Toveld {

using DISPID = int32_t;
// A locale identifier; this system's members do not depend on it.
using LCID = uint32_t;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

// The kinds of call Invoke is asked for (a caller may combine METHOD and
// PROPERTYGET when it does not know which the member is).
inline constexpr uint16_t DISPATCH_METHOD = 0x1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 0x2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 0x4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 0x8;

// The interface argument of GetIDsOfNames and Invoke: always this.
inline constexpr IID IID_NULL = {};

struct DISPPARAMS {
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  uint32_t cArgs;       // named and positional
  uint32_t cNamedArgs;
};

// A member's failure. The caller frees the strings.
struct EXCEPINFO {
  uint16_t wCode;
  uint16_t wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  uint32_t dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  HRESULT scode;  // the member's result
};

class ITypeInfo;

// {00020400-0000-0000-C000-000000000046}
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IDispatch : public IUnknown {
 public:
  // The number of type descriptions the object offers (0 or 1).
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  // The description of the object's interface, with a reference;
  // DISP_E_BADINDEX for an index other than 0.
  virtual HRESULT GetTypeInfo(uint32_t index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, char16_t** names, uint32_t count, LCID locale, DISPID* ids) = 0;
  // `result` and `exception` may be null; `argError` (may be null) gets
  // the index in `rgvarg` of an argument that could not be taken.
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID locale, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, uint32_t* argError) = 0;

 protected:
  ~IDispatch() = default;
};

}  // namespace Toveld
