/*
 * Answers type-information queries from a dispatch table held by reference. Attributes and
 * function descriptions go out as pointers into that table, while names and help strings are
 * copied into new BSTRs that the caller must free. Member identifiers are resolved through the
 * table's Find.
 */
#include "platform/com/TableTypeInfo.h"

namespace Toveld {
namespace {

// A new string of `text` (null stays null) into `*out` when it is wanted.
HRESULT Hand(const char16_t* text, BSTR* out) {
  if (out == nullptr) return S_OK;
  *out = nullptr;
  if (text == nullptr) return S_OK;
  *out = SysAllocString(text);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace

HRESULT TableTypeInfo::GetTypeAttr(const TYPEATTR** attributes) {
  if (attributes == nullptr) return E_POINTER;
  *attributes = &table_.Attributes();
  return S_OK;
}

HRESULT TableTypeInfo::GetFuncDesc(uint32_t index, const FUNCDESC** description) {
  if (description == nullptr) return E_POINTER;
  *description = nullptr;
  // With three members, indexes 0 to 2 are valid; 3 fails and leaves the description null.
  if (index >= table_.Size()) return TYPE_E_ELEMENTNOTFOUND;
  *description = &table_.At(index).description;
  return S_OK;
}

HRESULT TableTypeInfo::GetNames(MEMBERID id, BSTR* names, uint32_t maxNames, uint32_t* count) {
  if (names == nullptr || count == nullptr) return E_POINTER;
  *count = 0;
  const DispatchMember* member = table_.Find(id);
  if (member == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  // The member's name, then its named parameters (a put's value has none).
  std::vector<const char16_t*> all = {member->name};
  for (const DispatchParam& param : member->params) {
    if (param.name != nullptr) all.push_back(param.name);
  }
  for (const char16_t* name : all) {
    // Truncation counts as success: a member with two named parameters and maxNames 2 yields its
    // name and the first parameter, with S_OK.
    if (*count == maxNames) break;
    BSTR copy = SysAllocString(name);
    // All or nothing: the strings already stored are freed and the count returns to 0.
    if (copy == nullptr) {
      while (*count > 0) SysFreeString(names[--*count]);
      return E_OUTOFMEMORY;
    }
    names[(*count)++] = copy;
  }
  return S_OK;
}

HRESULT TableTypeInfo::GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, uint32_t* helpContext,
                                        BSTR* helpFile) {
  const char16_t* foundName = table_.Name();
  const char16_t* foundHelp = table_.Help();
  if (id != MEMBERID_NIL) {
    const DispatchMember* member = table_.Find(id);
    if (member == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    foundName = member->name;
    foundHelp = member->help;
  }
  if (helpContext != nullptr) *helpContext = 0;
  if (helpFile != nullptr) *helpFile = nullptr;
  // Cleared here because a failed name copy skips the Hand call that would set it.
  if (docString != nullptr) *docString = nullptr;
  HRESULT status = Hand(foundName, name);
  if (SUCCEEDED(status)) status = Hand(foundHelp, docString);
  // When the help string cannot be allocated, the name already handed out is taken back, so the
  // caller has nothing to free.
  if (FAILED(status) && name != nullptr) {
    SysFreeString(*name);
    *name = nullptr;
  }
  return status;
}

HRESULT TableTypeInfo::GetIDsOfNames(char16_t** names, uint32_t count, MEMBERID* ids) {
  return table_.GetIDsOfNames(names, count, ids);
}

}  // namespace Toveld
