// TypeLibrary: a COM type library as data: its enumerations, records,
// interfaces (their members in vtable order, with dispatch identifiers,
// parameters and help strings), event interfaces and classes.
//
// An interface's members are dispatch rows described without their calls
// (DispatchMember.h): a COM class binds them to its C++ member functions
// with BindMembers and builds its DispatchTable from the result, so that
// its late-bound face is the library's by construction.
//
// Records keep two layouts: the library's own 32-bit one (`offset32`,
// `size32`: natural alignment, BSTR, SAFEARRAY and enumerations 4 bytes,
// VARIANT_BOOL and short 2, double 8) as the library states it, and the C++
// struct of this build (`offset`, `size`) that record arrays hold.
//
// Thread-safety: descriptions are built once and never change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/Guid.h"
#include "platform/automation/RecordInfo.h"
#include "platform/automation/VarType.h"
#include "platform/com/DispatchMember.h"

namespace Toveld {

struct TypeLibConstant {
  const char16_t* name;
  int32_t value;
  const char16_t* help;  // null when it has none
};

struct TypeLibEnum {
  const char16_t* name;
  const char16_t* help;
  std::vector<TypeLibConstant> constants;
};

struct TypeLibField {
  const char16_t* name;
  const char16_t* typeName;  // as the library spells it ("SAFEARRAY(BSTR)")
  VARTYPE type;              // enumerations are VT_I4
  uint32_t offset32;
  size_t offset;  // in the C++ struct
  const char16_t* help;
};

struct TypeLibRecord {
  const char16_t* name;
  const GUID* guid;
  const char16_t* help;  // null when it has none
  uint16_t major;
  uint16_t minor;
  uint32_t size32;
  uint32_t size;  // of the C++ struct
  std::vector<TypeLibField> fields;
};

// The bytes a field of this type takes in the library's 32-bit layout.
uint32_t Size32Of(VARTYPE type);

// A new description of the record's C++ struct, with one reference.
HRESULT CreateRecordInfo(const TypeLibRecord& record, IRecordInfo** info);

struct TypeLibInterface {
  const char16_t* name;
  const IID* iid;
  const TypeLibInterface* base;  // null: the base is IDispatch
  const char16_t* help;
  bool dual;                            // false: a dispatch interface (the event interfaces)
  std::vector<DispatchMember> members;  // its own, in vtable order
};

// Every member in vtable order: the base's first.
std::vector<DispatchMember> VtableMembers(const TypeLibInterface& face);

// The interface's rows in vtable order, each bound to the function in the
// same place of `calls`. Throws std::logic_error when the numbers differ or
// a function does not fit its row.
std::vector<DispatchMember> BindMembers(const TypeLibInterface& face, std::initializer_list<MemberBinding> calls);
std::vector<DispatchMember> BindMembers(const TypeLibInterface& face, const std::vector<MemberBinding>& calls);

struct TypeLibClassInterface {
  const TypeLibInterface* face;
  bool isDefault;
  bool source;
};

struct TypeLibCoclass {
  const char16_t* name;
  const CLSID* clsid;
  const char16_t* help;
  bool canCreate;
  std::vector<TypeLibClassInterface> interfaces;
};

struct TypeLibrary {
  const char16_t* name;
  const GUID* libid;
  uint16_t major;
  uint16_t minor;
  uint32_t locale;
  const char16_t* help;
  const char16_t* helpFile;
  std::vector<const TypeLibEnum*> enums;
  std::vector<const TypeLibRecord*> records;
  std::vector<const TypeLibInterface*> interfaces;  // dual, in library order
  std::vector<const TypeLibInterface*> events;
  std::vector<const TypeLibCoclass*> coclasses;

  // Null when the library has none of that name (compared exactly).
  const TypeLibInterface* FindInterface(const char16_t* name) const;
  const TypeLibRecord* FindRecord(const char16_t* name) const;
  const TypeLibEnum* FindEnum(const char16_t* name) const;
  const TypeLibCoclass* FindCoclass(const char16_t* name) const;
};

}  // namespace Toveld
