/*
 * Looks up a library's descriptions and turns them into what COM classes and record arrays use.
 * CreateRecordInfo converts a record's fields to a runtime description, while VtableMembers
 * flattens an interface and its bases into one list that BindMembers joins to functions by
 * position. The lookups scan the library's lists in order and return pointers to the existing
 * descriptions.
 */
#include "server/typelib/TypeLibrary.h"

#include <stdexcept>
#include <string>

#include "platform/automation/TableRecordInfo.h"

namespace Toveld {
namespace {

RecordFieldKind KindOf(VARTYPE type) {
  // VT_ARRAY is a flag added to the element type, so it is tested first: VT_ARRAY | VT_BSTR is an
  // array, not a string.
  if (type & VT_ARRAY) return RecordFieldKind::SafeArray;
  switch (type) {
    case VT_BSTR: return RecordFieldKind::Bstr;
    case VT_I2: return RecordFieldKind::Short;
    case VT_BOOL: return RecordFieldKind::Bool;
    case VT_R8: return RecordFieldKind::Double;
    default: return RecordFieldKind::Long;
  }
}

template <typename T>
const T* FindNamed(const std::vector<const T*>& all, const char16_t* name) {
  for (const T* item : all) {
    // The view makes this compare characters; two bare pointers would compare addresses.
    if (std::u16string_view(item->name) == name) return item;
  }
  return nullptr;
}

}  // namespace

uint32_t Size32Of(VARTYPE type) {
  // An array field is one 32-bit pointer whatever it holds: VT_ARRAY | VT_R8 takes 4 bytes, not 8.
  if (type & VT_ARRAY) return 4;
  switch (type) {
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_R8:
    case VT_DATE: return 8;
    default: return 4;
  }
}

HRESULT CreateRecordInfo(const TypeLibRecord& record, IRecordInfo** info) {
  std::vector<RecordField> fields;
  // Uses the C++ offset, not offset32, because the description is applied to this build's structs.
  for (const TypeLibField& field : record.fields) fields.push_back({KindOf(field.type), field.offset});
  return TableRecordInfo::Create(*record.guid, record.size, fields, info);
}

std::vector<DispatchMember> VtableMembers(const TypeLibInterface& face) {
  // Recursion puts the root's rows first: with three base rows, the interface's own begin at index
  // 3.
  std::vector<DispatchMember> members = face.base ? VtableMembers(*face.base) : std::vector<DispatchMember>{};
  members.insert(members.end(), face.members.begin(), face.members.end());
  return members;
}

std::vector<DispatchMember> BindMembers(const TypeLibInterface& face, std::initializer_list<MemberBinding> calls) {
  // The explicit vector selects the other overload; passing the list itself would call this
  // function again.
  return BindMembers(face, std::vector<MemberBinding>(calls));
}

std::vector<DispatchMember> BindMembers(const TypeLibInterface& face, const std::vector<MemberBinding>& calls) {
  const std::vector<DispatchMember> rows = VtableMembers(face);
  // Checked before the loop, which advances through the calls once per row and would run past a
  // shorter list.
  if (rows.size() != calls.size()) {
    throw std::logic_error("binding " + std::to_string(calls.size()) + " functions to the " +
                           std::to_string(rows.size()) + " members of an interface");
  }
  std::vector<DispatchMember> bound;
  bound.reserve(rows.size());
  auto call = calls.begin();
  for (const DispatchMember& row : rows) bound.push_back(BindMember(row, *call++));
  return bound;
}

const TypeLibInterface* TypeLibrary::FindInterface(const char16_t* name) const {
  // Events are searched second, so a name in both lists yields the dual interface.
  const TypeLibInterface* found = FindNamed(interfaces, name);
  return found ? found : FindNamed(events, name);
}

const TypeLibRecord* TypeLibrary::FindRecord(const char16_t* name) const { return FindNamed(records, name); }

const TypeLibEnum* TypeLibrary::FindEnum(const char16_t* name) const { return FindNamed(enums, name); }

const TypeLibCoclass* TypeLibrary::FindCoclass(const char16_t* name) const { return FindNamed(coclasses, name); }

}  // namespace Toveld
