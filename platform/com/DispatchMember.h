// DispatchMember: one row of a dispatch table: a member of an automation
// interface as late-bound callers see it (name, dispatch identifier, kind,
// parameters with their types and directions, help string) and the call
// that reaches the C++ member function behind it.
//
// Rows are made with Member<&Interface::Function>(...). The parameters are
// listed in the function's order: In(name, vt) for a value the member
// reads, InObject(name, iid) for an interface pointer it reads, Out(name,
// vt) for a value it writes through a pointer, Retval(name, vt) for the
// written value that is the call's result (last). Member checks the list
// against the function and throws std::logic_error when their numbers
// differ or a direction does not fit the C++ type, so that a table that
// does not match its interface fails where it is built.
//
// A row may also be described first without its call (Describe, as a type
// library describes its interfaces) and bound to the function later:
// BindMember(row, Bind<&Interface::Function>()) makes the same checks.
//
// How a function's C++ parameters are passed, from a VARIANT of the row's
// type: a pointer to an interface, a BSTR, a SAFEARRAY* and a pointer to
// const (an in record) are values read;
// a VARIANT (by value or const reference) is the argument itself; any other
// pointer (VARIANT* included) is written by the member; everything else
// (numbers, VARIANT_BOOL, DATE, enumerations) is a value read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/automation/SafeArray.h"
#include "platform/automation/Variant.h"
#include "platform/com/Dispatch.h"
#include "platform/com/TypeInfo.h"

namespace Toveld {

enum class ParamDirection : uint8_t { In, Out, Retval };

struct DispatchParam {
  const char16_t* name;  // null for the value of a property put
  VARTYPE type;
  ParamDirection direction;
  const IID* iid;        // an interface parameter: the face it is passed as
  const GUID* record;    // a record (or array of records): its type
  bool optional;         // an in parameter the caller may leave out
};

inline DispatchParam In(const char16_t* name, VARTYPE type) {
  return {name, type, ParamDirection::In, nullptr, nullptr, false};
}
inline DispatchParam InOptional(const char16_t* name, VARTYPE type) {
  return {name, type, ParamDirection::In, nullptr, nullptr, true};
}
inline DispatchParam InObject(const char16_t* name, const IID& iid) {
  return {name, VT_DISPATCH, ParamDirection::In, &iid, nullptr, false};
}
inline DispatchParam InRecord(const char16_t* name, VARTYPE type, const GUID& record) {
  return {name, type, ParamDirection::In, nullptr, &record, false};
}
inline DispatchParam Out(const char16_t* name, VARTYPE type) {
  return {name, type, ParamDirection::Out, nullptr, nullptr, false};
}
inline DispatchParam OutRecord(const char16_t* name, VARTYPE type, const GUID& record) {
  return {name, type, ParamDirection::Out, nullptr, &record, false};
}
inline DispatchParam Retval(const char16_t* name, VARTYPE type) {
  return {name, type, ParamDirection::Retval, nullptr, nullptr, false};
}
inline DispatchParam RetvalObject(const char16_t* name, const IID& iid) {
  return {name, VT_DISPATCH, ParamDirection::Retval, &iid, nullptr, false};
}
inline DispatchParam RetvalRecord(const char16_t* name, VARTYPE type, const GUID& record) {
  return {name, type, ParamDirection::Retval, nullptr, &record, false};
}

// Calls the member on `object` with one VARIANT per parameter: an in
// parameter's holds the argument converted to the row's type, an out
// parameter's is empty storage of that type for the member to fill.
using MemberCall = HRESULT (*)(IDispatch* object, VARIANT* slots);

struct DispatchMember {
  const char16_t* name;
  FUNCDESC description;
  std::vector<DispatchParam> params;
  const char16_t* help;  // null when the member has none
  MemberCall call;       // null in a row that is only a description
};

// How a C++ member function is reached, for binding a described row to it.
struct MemberBinding {
  MemberCall call;
  const bool* written;  // per parameter: whether the function writes it
  size_t arity;
};

namespace dispatch_detail {

template <typename T>
inline constexpr bool kReadPointer =
    std::is_same_v<T, BSTR> || std::is_same_v<T, SAFEARRAY*> ||
    (std::is_pointer_v<T> && std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>) ||
    (std::is_pointer_v<T> && std::is_const_v<std::remove_pointer_t<T>>);

template <typename T>
inline constexpr bool kWritten = std::is_pointer_v<T> && !kReadPointer<T>;

template <typename T>
T SlotArgument(VARIANT& slot) {
  if constexpr (std::is_same_v<std::remove_cvref_t<T>, VARIANT>) {
    return slot;
  } else if constexpr (std::is_same_v<T, VARIANT*>) {
    return &slot;
  } else if constexpr (kWritten<T>) {
    // Every value of a VARIANT starts where its union starts.
    return static_cast<T>(static_cast<void*>(&slot.lVal));
  } else {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(double),
                  "a dispatch parameter must be a number, a pointer or a VARIANT");
    T value;
    std::memcpy(&value, &slot.lVal, sizeof value);
    return value;
  }
}

template <auto Function>
struct MemberThunk;

template <typename Class, typename... Args, HRESULT (Class::*Function)(Args...)>
struct MemberThunk<Function> {
  static constexpr bool kWrittenArgs[sizeof...(Args) + 1] = {kWritten<Args>..., false};
  static constexpr size_t kArity = sizeof...(Args);

  static HRESULT Call(IDispatch* object, VARIANT* slots) {
    return CallWith(static_cast<Class*>(object), slots, std::index_sequence_for<Args...>{});
  }

  template <size_t... N>
  static HRESULT CallWith(Class* object, VARIANT* slots, std::index_sequence<N...>) {
    return (object->*Function)(SlotArgument<Args>(slots[N])...);
  }
};

// Builds the row; throws std::logic_error when `params` does not match the
// function (`written[i]`: whether its parameter i is written).
DispatchMember MakeMember(const char16_t* name, MEMBERID id, INVOKEKIND kind, std::vector<DispatchParam> params,
                          const char16_t* help, MemberCall call, const bool* written, size_t arity);

}  // namespace dispatch_detail

// A row without its call: name, identifier, kind, parameters and help.
DispatchMember Describe(const char16_t* name, MEMBERID id, INVOKEKIND kind, std::vector<DispatchParam> params,
                        const char16_t* help);

template <auto Function>
MemberBinding Bind() {
  using Thunk = dispatch_detail::MemberThunk<Function>;
  return {&Thunk::Call, Thunk::kWrittenArgs, Thunk::kArity};
}

// The described row calling the bound function; throws std::logic_error as
// Member does when they do not match.
DispatchMember BindMember(const DispatchMember& row, const MemberBinding& binding);

template <auto Function>
DispatchMember Member(const char16_t* name, MEMBERID id, INVOKEKIND kind, std::initializer_list<DispatchParam> params,
                      const char16_t* help = nullptr) {
  using Thunk = dispatch_detail::MemberThunk<Function>;
  return dispatch_detail::MakeMember(name, id, kind, params, help, &Thunk::Call, Thunk::kWrittenArgs, Thunk::kArity);
}

}  // namespace Toveld
