// DispatchImpl<Interface, table>: IDispatch of a dual interface, answered
// from the interface's dispatch table (`table()` gives it; it must live as
// long as the process, e.g. a function-local static).
//
// A COM class derives from DispatchImpl<IFoo, &FooTable> instead of IFoo
// and implements IFoo's members; late-bound calls reach them through the
// table.
//
// Thread-safety: as the table and the members.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/DispatchTable.h"

namespace Toveld {

template <typename Interface, const DispatchTable& (*table)()>
class DispatchImpl : public Interface {
 public:
  using Interface::Interface;

  HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }

  HRESULT GetTypeInfo(uint32_t index, LCID, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return table().GetTypeInfo(info);
  }

  HRESULT GetIDsOfNames(REFIID iid, char16_t** names, uint32_t count, LCID, DISPID* ids) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return table().GetIDsOfNames(names, count, ids);
  }

  HRESULT Invoke(DISPID id, REFIID iid, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, uint32_t* argError) override {
    return table().Invoke(static_cast<Interface*>(this), id, iid, flags, params, result, exception, argError);
  }

 protected:
  ~DispatchImpl() = default;
};

}  // namespace Toveld
