// TypeInfo: ITypeInfo, the description of an automation interface: its
// members in order (identifier, kind, number of parameters), their names
// and parameter names, and their help strings.
//
// This stand-in offers what clients of this system read: descriptions are
// handed out as pointers that stay valid while the ITypeInfo lives (there
// is nothing to release).
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"
#include "platform/automation/Bstr.h"
#include "platform/com/Dispatch.h"

namespace Toveld {

using MEMBERID = DISPID;
// The interface itself, for GetDocumentation.
inline constexpr MEMBERID MEMBERID_NIL = -1;

// The kind of a member; the same numbers as the DISPATCH_ flags of Invoke.
enum INVOKEKIND : int32_t {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
};

struct TYPEATTR {
  GUID guid;         // the interface's IID
  uint16_t cFuncs;   // members, a property's get and put counted apart
};

struct FUNCDESC {
  MEMBERID memid;
  INVOKEKIND invkind;
  int16_t cParams;   // the return value included
  int16_t cParamsOpt;  // of them, those marked optional
};

// {00020401-0000-0000-C000-000000000046}
inline constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class ITypeInfo : public IUnknown {
 public:
  virtual HRESULT GetTypeAttr(const TYPEATTR** attributes) = 0;
  // The member at `index` in declaration order; TYPE_E_ELEMENTNOTFOUND
  // past the last.
  virtual HRESULT GetFuncDesc(uint32_t index, const FUNCDESC** description) = 0;
  // The member's name, then the names of its parameters, at most
  // `maxNames` new strings in all; `*count` says how many.
  // TYPE_E_ELEMENTNOTFOUND for an unknown identifier.
  virtual HRESULT GetNames(MEMBERID id, BSTR* names, uint32_t maxNames, uint32_t* count) = 0;
  // Name and help string of a member (MEMBERID_NIL: of the interface); no
  // help file, help context 0. Any out pointer may be null.
  virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, uint32_t* helpContext,
                                   BSTR* helpFile) = 0;
  // As IDispatch::GetIDsOfNames.
  virtual HRESULT GetIDsOfNames(char16_t** names, uint32_t count, MEMBERID* ids) = 0;

 protected:
  ~ITypeInfo() = default;
};

}  // namespace Toveld
