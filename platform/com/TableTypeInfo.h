// TableTypeInfo: the ITypeInfo of a dispatch table: its members in table
// order, their names, parameter names and help strings.
//
// Made by DispatchTable::GetTypeInfo as ComObjectOf<TableTypeInfo,
// ModuleLocking::None>; the table must outlive it (tables are static).
//
// Thread-safety: any thread; nothing changes.
#pragma once

#include "platform/com/DispatchTable.h"
#include "platform/com/TypeInfo.h"

namespace Toveld {

class TableTypeInfo : public ITypeInfo {
 public:
  using PrimaryInterface = ITypeInfo;

  explicit TableTypeInfo(const DispatchTable& table) : table_(table) {}

  void* Face(REFIID iid) { return iid == IID_ITypeInfo ? static_cast<ITypeInfo*>(this) : nullptr; }

  HRESULT GetTypeAttr(const TYPEATTR** attributes) override;
  HRESULT GetFuncDesc(uint32_t index, const FUNCDESC** description) override;
  HRESULT GetNames(MEMBERID id, BSTR* names, uint32_t maxNames, uint32_t* count) override;
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, uint32_t* helpContext, BSTR* helpFile) override;
  HRESULT GetIDsOfNames(char16_t** names, uint32_t count, MEMBERID* ids) override;

 protected:
  ~TableTypeInfo() = default;

 private:
  const DispatchTable& table_;
};

}  // namespace Toveld
