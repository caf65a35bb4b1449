// ObjectFactory<T>: the class object of a class with a new object per
// request: each CreateInstance makes a new ComObjectOf<T>.
//
// It refuses aggregation: CreateInstance with an outer object answers
// CLASS_E_NOAGGREGATION and a null out pointer; with a null out pointer
// E_POINTER. Made as every factory is (ClassFactory.h).
//
// Thread-safety: any thread.
#pragma once

#include "platform/HResult.h"
#include "platform/Unknown.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"

namespace Toveld {

template <typename T>
class ObjectFactory : public ClassFactoryBase {
 public:
  // A new factory with one reference, in `*factory`.
  static HRESULT Create(IClassFactory** factory) {
    return ComObjectOf<ObjectFactory, ModuleLocking::None>::Create(IID_IClassFactory,
                                                                   reinterpret_cast<void**>(factory));
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return ComObjectOf<T>::Create(iid, object);
  }

 protected:
  ~ObjectFactory() = default;
};

}  // namespace Toveld
