// DispatchTable: the late-bound description of one automation interface,
// through which its objects answer IDispatch (see DispatchImpl) and
// describe themselves (ITypeInfo).
//
// Names are found without regard to ASCII letter case. Invoke takes the
// member with the identifier whose kind the flags allow, checks the
// argument count strictly (every parameter but the return value must be
// passed, those described as optional too; DISP_E_BADPARAMCOUNT otherwise), converts each in argument to its
// parameter's type (VariantChangeType; a VT_BYREF argument is read through;
// an interface argument is asked for the parameter's face), calls the
// member and hands out its out parameters (into the caller's VT_BYREF
// arguments) and its return value. Results:
//   DISP_E_UNKNOWNINTERFACE  an interface other than IID_NULL;
//   DISP_E_MEMBERNOTFOUND    no member with that identifier and kind, or
//                            one described without its call;
//   DISP_E_BADPARAMCOUNT     too few or too many arguments;
//   DISP_E_PARAMNOTFOUND     a put without its DISPID_PROPERTYPUT argument;
//   DISP_E_NONAMEDARGS       named arguments to a method or a get;
//   DISP_E_TYPEMISMATCH      an argument that does not convert, or an out
//                            argument that is not a reference of its type
//                            (`*argError` names it; DISP_E_OVERFLOW too);
//   DISP_E_EXCEPTION         the member failed: the EXCEPINFO gets its
//                            result and the calling thread's error
//                            information, which is taken away (left in
//                            place when there is no EXCEPINFO).
// A failed call hands nothing out and leaves the caller's arguments as
// they were.
//
// Thread-safety: a table never changes once built; any thread may use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/DispatchMember.h"
#include "platform/com/TypeInfo.h"

namespace Toveld {

class DispatchTable {
 public:
  // The most parameters a member may have.
  static constexpr size_t kMaxParams = 16;

  // Throws std::logic_error for a member that breaks the table's rules:
  // more than kMaxParams parameters, a return value that is not the last
  // parameter, a put that does not take exactly one value, two members of
  // one identifier and kind.
  DispatchTable(const IID& iid, const char16_t* name, const char16_t* help, std::vector<DispatchMember> members);
  DispatchTable(const DispatchTable&) = delete;
  DispatchTable& operator=(const DispatchTable&) = delete;

  const char16_t* Name() const { return name_; }
  const char16_t* Help() const { return help_; }
  const TYPEATTR& Attributes() const { return attributes_; }
  size_t Size() const { return members_.size(); }
  const DispatchMember& At(size_t index) const { return members_[index]; }
  // The first member with the identifier; null when there is none.
  const DispatchMember* Find(MEMBERID id) const;

  HRESULT GetIDsOfNames(char16_t** names, uint32_t count, DISPID* ids) const;
  HRESULT Invoke(IDispatch* object, DISPID id, REFIID iid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, uint32_t* argError) const;
  // A new description of the interface, with one reference.
  HRESULT GetTypeInfo(ITypeInfo** info) const;

 private:
  const DispatchMember* FindCallable(DISPID id, uint16_t flags) const;

  const char16_t* name_;
  const char16_t* help_;
  TYPEATTR attributes_;
  std::vector<DispatchMember> members_;
};

}  // namespace Toveld
