// ClassFactory: IClassFactory, the class object that makes the objects of
// one COM class, and the base of this system's factories (ObjectFactory.h,
// SingletonFactory.h).
//
// ClassFactoryBase is what every factory shares: it answers IClassFactory,
// and LockServer takes (true) or gives back (false) a module lock. A
// factory is made as ComObjectOf<F, ModuleLocking::None>: a registered
// class object must not keep the server alive by itself.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"
#include "platform/com/ModuleLock.h"

namespace Toveld {

// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IClassFactory : public IUnknown {
 public:
  // An object of the class (inside the aggregate `outer` when not null),
  // its face for `iid` with one reference in `*object`.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // A client's lock on the server (a 32-bit boolean).
  virtual HRESULT LockServer(int32_t lock) = 0;

 protected:
  ~IClassFactory() = default;
};

class ClassFactoryBase : public IClassFactory {
 public:
  using PrimaryInterface = IClassFactory;

  void* Face(REFIID iid) { return iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr; }

  HRESULT LockServer(int32_t lock) override {
    if (lock) {
      ModuleLock();
    } else {
      ModuleUnlock();
    }
    return S_OK;
  }

 protected:
  ~ClassFactoryBase() = default;
};

}  // namespace Toveld
