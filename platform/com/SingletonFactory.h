// SingletonFactory<T>: the class object of a class with one object per
// process, shared by every client.
//
// CreateInstance: a null out pointer gives E_POINTER; an outer object
// gives CLASS_E_NOAGGREGATION and a null out pointer. The first request
// makes the object under the factory's lock and remembers the result: a
// creation that failed is what every later request receives; otherwise
// each request gets the object's face for its IID.
//
// The object keeps the server alive only while a client holds it: the
// factory's own reference does not count, so the object takes a module
// lock when its count rises to 2 and gives it back when its count falls
// to 1. The factory releases the object when it is destroyed.
//
// Thread-safety: any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"
#include "platform/com/ModuleLock.h"

namespace Toveld {

// The object a SingletonFactory keeps; T as for ComObjectOf.
template <typename T>
class SingletonObjectOf final : public T {
 public:
  // A new object with one reference (the factory's), in `*out`;
  // E_OUTOFMEMORY when it cannot be made.
  static HRESULT Create(IUnknown** out) {
    *out = nullptr;
    try {
      auto* object = new SingletonObjectOf();
      object->references_ = 1;
      *out = static_cast<IUnknown*>(static_cast<typename T::PrimaryInterface*>(object));
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    void* face = iid == IID_IUnknown ? static_cast<IUnknown*>(static_cast<typename T::PrimaryInterface*>(this))
                                     : this->Face(iid);
    if (face == nullptr) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *object = face;
    return S_OK;
  }

  uint32_t AddRef() override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (++references_ == 2) ModuleLock();
    return references_;
  }

  uint32_t Release() override {
    uint32_t left;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      left = --references_;
      if (left == 1) ModuleUnlock();
    }
    if (left == 0) delete this;
    return left;
  }

 private:
  SingletonObjectOf() = default;
  ~SingletonObjectOf() = default;

  std::mutex mutex_;
  uint32_t references_ = 0;
};

template <typename T>
class SingletonFactory : public ClassFactoryBase {
 public:
  // A new factory with one reference, in `*factory`.
  static HRESULT Create(IClassFactory** factory) {
    return ComObjectOf<SingletonFactory, ModuleLocking::None>::Create(IID_IClassFactory,
                                                                      reinterpret_cast<void**>(factory));
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (!made_) {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!made_) {
        creation_ = SingletonObjectOf<T>::Create(&object_);
        made_ = true;
      }
    }
    if (FAILED(creation_)) return creation_;
    return object_->QueryInterface(iid, object);
  }

 protected:
  ~SingletonFactory() {
    if (object_ != nullptr) object_->Release();
  }

 private:
  std::mutex mutex_;
  std::atomic<bool> made_{false};
  HRESULT creation_ = S_OK;
  IUnknown* object_ = nullptr;
};

}  // namespace Toveld
