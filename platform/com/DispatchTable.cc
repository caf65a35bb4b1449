/*
 * Answers late-bound calls from rows that are checked once, in the constructor, and only read
 * afterwards. Invoke picks a row, puts each argument into a VARIANT slot of its own, runs the
 * row's call on the slots and, only on success, moves the written values to the caller. The slots
 * own what they hold until it is moved, so a return halfway frees it. Name lookup reads the same
 * rows, and Invoke relies on the constructor's limits: slots are a fixed array, and a return value
 * is last.
 */
#include "platform/com/DispatchTable.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/TableTypeInfo.h"

namespace Toveld {
namespace {

// ASCII-only, so that no locale changes which member a name finds.
bool SameName(const char16_t* a, const char16_t* b) {
  // A null name matches nothing, not even another null; the value of a property put has one.
  if (a == nullptr || b == nullptr) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
  }
  // Equal only if both strings end here: "Item" against "Items" stops at 0 and 's', no match.
  return *a == *b;
}

// The bytes of a value of `type` where a VARIANT keeps it (and where a
// VT_BYREF argument points); 0 for a type that cannot be passed by
// reference.
size_t ValueSize(VARTYPE type) {
  if (type & VT_ARRAY) return sizeof(SAFEARRAY*);
  switch (type) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4: return 4;
    case VT_R8:
    case VT_DATE: return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(void*);
    default: return 0;
  }
}

// The VARIANTs a call passes to its member, cleared when the call is over
// (what was handed out has been taken from them).
class Slots {
 public:
  explicit Slots(size_t count) : count_(count) {
    for (size_t i = 0; i < count_; ++i) VariantInit(&slots_[i]);
  }
  ~Slots() {
    for (size_t i = 0; i < count_; ++i) VariantClear(&slots_[i]);
  }
  // A copy would clear the same strings and pointers a second time.
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;
  VARIANT& operator[](size_t i) { return slots_[i]; }
  VARIANT* data() { return slots_; }

 private:
  VARIANT slots_[DispatchTable::kMaxParams];
  size_t count_;
};

// A view (owning nothing) of the value `argument` holds or refers to.
HRESULT ReadThrough(const VARIANT& argument, VARIANT* view) {
  if (!(argument.vt & VT_BYREF)) {
    *view = argument;
    return S_OK;
  }
  if (argument.byref == nullptr) return DISP_E_TYPEMISMATCH;
  if (argument.vt == (VT_BYREF | VT_VARIANT)) {
    *view = *static_cast<const VARIANT*>(argument.byref);
    return (view->vt & VT_BYREF) ? DISP_E_TYPEMISMATCH : S_OK;
  }
  // VT_BYREF | VT_I4 becomes VT_I4 and 4 bytes are copied. A string or pointer stays shared with
  // the caller, so a view must not be cleared.
  const VARTYPE type = argument.vt & ~VT_BYREF;
  const size_t size = ValueSize(type);
  if (size == 0) return DISP_E_TYPEMISMATCH;
  VariantInit(view);
  view->vt = type;
  std::memcpy(&view->lVal, argument.byref, size);
  return S_OK;
}

// The slot of an in parameter: the argument as the parameter's type.
HRESULT TakeArgument(const VARIANT& argument, const DispatchParam& param, VARIANT& slot) {
  VARIANT view;
  if (FAILED(ReadThrough(argument, &view))) return DISP_E_TYPEMISMATCH;
  if (param.iid != nullptr) {
    // The member reads the pointer as its own interface: pass the face it
    // expects, never whatever object the caller sent.
    if (view.vt != VT_DISPATCH && view.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    // The type is set before the query so that the slot releases the pointer stored by it.
    // SlotArgument copies the pointer's bytes without looking at the type.
    slot.vt = VT_UNKNOWN;
    slot.punkVal = nullptr;
    if (view.punkVal == nullptr) return S_OK;
    const HRESULT status = view.punkVal->QueryInterface(*param.iid, reinterpret_cast<void**>(&slot.punkVal));
    return FAILED(status) ? DISP_E_TYPEMISMATCH : S_OK;
  }
  // Any type is accepted unconverted; the slot needs its own copy because it is cleared after the
  // call.
  if (param.type == VT_VARIANT) return VariantCopy(&slot, &view);
  return VariantChangeType(&slot, &view, 0, param.type);
}

// An out argument must refer to storage of the parameter's type or to a
// VARIANT.
bool RefersToStorage(const VARIANT& argument, const DispatchParam& param) {
  if (argument.byref == nullptr) return false;
  if (argument.vt == (VT_BYREF | VT_VARIANT)) return true;
  // The types must match exactly because HandOut copies raw bytes: a VT_I4 value would write 4
  // bytes into the 2 of a VT_I2.
  return argument.vt == (VT_BYREF | param.type) && ValueSize(param.type) != 0;
}

// Empty storage of the parameter's type for the member to fill.
void PrepareOut(const DispatchParam& param, VARIANT& slot) {
  // With the type set before the call, the slot can free what a member wrote before failing. For
  // VT_VARIANT the member sets the type itself.
  slot.vt = param.type == VT_VARIANT ? VT_EMPTY : param.type;
}

// Moves what the member wrote into the caller's storage.
void HandOut(const VARIANT& argument, const DispatchParam& param, VARIANT& slot) {
  if (argument.vt == (VT_BYREF | VT_VARIANT)) {
    VARIANT* target = static_cast<VARIANT*>(argument.byref);
    VariantClear(target);
    *target = slot;
  } else {
    std::memcpy(argument.byref, &slot.lVal, ValueSize(param.type));
  }
  // The caller now owns the value; resetting the slot without clearing it keeps the destructor
  // from freeing it.
  VariantInit(&slot);
}

// The null test comes first because GetErrorInfo removes the information from the thread. Finding
// none is S_FALSE, a success code, hence the comparison with S_OK; the EXCEPINFO then carries only
// the result code. The strings are new ones that pass to the caller.
void DescribeFailure(HRESULT outcome, EXCEPINFO* exception) {
  if (exception == nullptr) return;
  *exception = EXCEPINFO{};
  exception->scode = outcome;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK) return;
  info->GetSource(&exception->bstrSource);
  info->GetDescription(&exception->bstrDescription);
  info->GetHelpFile(&exception->bstrHelpFile);
  info->GetHelpContext(&exception->dwHelpContext);
}

void Check(bool rule, const DispatchMember& member, const char* what) {
  if (!rule) throw std::logic_error("dispatch member " + std::to_string(member.description.memid) + ": " + what);
}

}  // namespace

// The name and help pointers are kept, not copied, so their text must outlive the table. `members`
// is counted before it is moved from, because attributes_ is declared before members_; keep that
// order.
DispatchTable::DispatchTable(const IID& iid, const char16_t* name, const char16_t* help,
                             std::vector<DispatchMember> members)
    : name_(name), help_(help), attributes_{iid, static_cast<uint16_t>(members.size())}, members_(std::move(members)) {
  for (size_t m = 0; m < members_.size(); ++m) {
    const DispatchMember& member = members_[m];
    const std::vector<DispatchParam>& params = member.params;
    Check(params.size() <= kMaxParams, member, "too many parameters");
    // Written as i + 1 because size() - 1 would wrap around for a member without parameters.
    for (size_t i = 0; i + 1 < params.size(); ++i) {
      Check(params[i].direction != ParamDirection::Retval, member, "the return value must be the last parameter");
    }
    if (member.description.invkind == INVOKE_PROPERTYPUT) {
      Check(params.size() == 1 && params[0].direction == ParamDirection::In, member, "a put takes one value");
    }
    // Each row is compared with the earlier ones; a get and a put may share an identifier, since
    // their kinds differ.
    for (size_t other = 0; other < m; ++other) {
      Check(members_[other].description.memid != member.description.memid ||
                members_[other].description.invkind != member.description.invkind,
            member, "the identifier and kind are taken");
    }
  }
}

const DispatchMember* DispatchTable::Find(MEMBERID id) const {
  for (const DispatchMember& member : members_) {
    if (member.description.memid == id) return &member;
  }
  return nullptr;
}

// `flags` is a mask, and the first row whose kind is in it wins: a caller allowing both method and
// get reaches either one, but not a put of the same identifier.
const DispatchMember* DispatchTable::FindCallable(DISPID id, uint16_t flags) const {
  for (const DispatchMember& member : members_) {
    if (member.description.memid == id && (member.description.invkind & flags) != 0) return &member;
  }
  return nullptr;
}

HRESULT DispatchTable::GetIDsOfNames(char16_t** names, uint32_t count, DISPID* ids) const {
  if (count == 0) return S_OK;
  if (names == nullptr || ids == nullptr) return E_POINTER;
  // Filled first, so that a name not found keeps DISPID_UNKNOWN whichever way the function
  // returns.
  for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  const DispatchMember* named = nullptr;
  for (const DispatchMember& member : members_) {
    if (SameName(member.name, names[0])) {
      named = &member;
      break;
    }
  }
  if (named == nullptr) return DISP_E_UNKNOWNNAME;
  ids[0] = named->description.memid;
  HRESULT status = S_OK;
  // A parameter's identifier is its position; a get and a put of one
  // property name their parameters apart.
  for (uint32_t i = 1; i < count; ++i) {
    // DISPID_UNKNOWN also means "still searching": the first match ends the search. For a member
    // with parameters (text, start), the names {member, "START"} give {its identifier, 1}.
    for (const DispatchMember& member : members_) {
      if (member.description.memid != ids[0]) continue;
      for (size_t p = 0; p < member.params.size() && ids[i] == DISPID_UNKNOWN; ++p) {
        if (SameName(member.params[p].name, names[i])) ids[i] = static_cast<DISPID>(p);
      }
    }
    if (ids[i] == DISPID_UNKNOWN) status = DISP_E_UNKNOWNNAME;
  }
  return status;
}

HRESULT DispatchTable::Invoke(IDispatch* object, DISPID id, REFIID iid, uint16_t flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* exception, uint32_t* argError) const {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (params == nullptr) return E_INVALIDARG;
  const DispatchMember* member = FindCallable(id, flags);
  if (member == nullptr || member->call == nullptr) return DISP_E_MEMBERNOTFOUND;

  const std::vector<DispatchParam>& declared = member->params;
  const bool returns = !declared.empty() && declared.back().direction == ParamDirection::Retval;
  // For (In, In, Retval) the caller passes 2 arguments, and slot 2 is left for the return value.
  const size_t passed = declared.size() - (returns ? 1 : 0);
  if (params->cArgs != passed) return DISP_E_BADPARAMCOUNT;
  if (passed > 0 && params->rgvarg == nullptr) return E_INVALIDARG;
  if (member->description.invkind == INVOKE_PROPERTYPUT) {
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs == nullptr ||
        params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
      return DISP_E_PARAMNOTFOUND;
    }
  } else if (params->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }

  // Parameter i is rgvarg[cArgs - 1 - i]; a put's value, its only
  // parameter, is the named rgvarg[0].
  Slots slots(declared.size());
  for (size_t i = 0; i < passed; ++i) {
    const uint32_t position = params->cArgs - 1 - static_cast<uint32_t>(i);
    const VARIANT& argument = params->rgvarg[position];
    HRESULT status = S_OK;
    if (declared[i].direction == ParamDirection::In) {
      status = TakeArgument(argument, declared[i], slots[i]);
    } else if (RefersToStorage(argument, declared[i])) {
      PrepareOut(declared[i], slots[i]);
    } else {
      status = DISP_E_TYPEMISMATCH;
    }
    if (FAILED(status)) {
      // The index in rgvarg, not the parameter's number: a bad first argument of three is reported
      // as 2.
      if (argError != nullptr) *argError = position;
      return status;
    }
  }
  if (returns) PrepareOut(declared.back(), slots[passed]);

  // Reached only when every argument was accepted, so a member never runs on a partly filled set
  // of slots.
  const HRESULT outcome = member->call(object, slots.data());
  if (FAILED(outcome)) {
    DescribeFailure(outcome, exception);
    return DISP_E_EXCEPTION;
  }
  for (size_t i = 0; i < passed; ++i) {
    if (declared[i].direction == ParamDirection::Out) {
      HandOut(params->rgvarg[params->cArgs - 1 - i], declared[i], slots[i]);
    }
  }
  // Without a `result` the value stays in its slot and is freed there.
  if (returns && result != nullptr) {
    *result = slots[passed];
    VariantInit(&slots[passed]);
  }
  // Other success codes of the member, such as S_FALSE, are not passed on.
  return S_OK;
}

HRESULT DispatchTable::GetTypeInfo(ITypeInfo** info) const {
  return ComObjectOf<TableTypeInfo, ModuleLocking::None>::Create(IID_ITypeInfo, reinterpret_cast<void**>(info),
                                                                 *this);
}

}  // namespace Toveld
