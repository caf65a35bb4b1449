// ComObjectOf<T>: the IUnknown of a COM object whose faces T declares.
//
// T is an abstract class deriving from the interfaces it implements (and
// from mixins such as DispatchImpl). It names the face that stands for the
// object's identity, `using PrimaryInterface = I;`, and answers the other
// faces with a member `void* Face(REFIID iid)`: the face for `iid` (a
// pointer to one of its interfaces, converted to void*) or null.
// ComObjectOf<T> is the concrete object:
// - QueryInterface answers IID_IUnknown with the primary face, whichever
//   face is asked, so that every face leads to one identity; other IIDs go
//   to T::Face; an unknown IID gives E_NOINTERFACE and a null out pointer.
// - The reference count is interlocked; the release that brings it to 0
//   destroys the object, once.
// - An object made for clients (ModuleLocking::Lock) holds one module lock
//   from before T is constructed until after T is destroyed; class
//   factories, type descriptions and error objects take none.
//
// Thread-safety: AddRef, Release and QueryInterface from any thread; the
// rest is T's.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "platform/HResult.h"
#include "platform/Unknown.h"
#include "platform/com/ModuleLock.h"

namespace Toveld {

enum class ModuleLocking { Lock, None };

namespace com_object_detail {

template <ModuleLocking locking>
struct ModuleLockHolder {
  ModuleLockHolder() { ModuleLock(); }
  ~ModuleLockHolder() { ModuleUnlock(); }
  ModuleLockHolder(const ModuleLockHolder&) = delete;
  ModuleLockHolder& operator=(const ModuleLockHolder&) = delete;
};

template <>
struct ModuleLockHolder<ModuleLocking::None> {};

}  // namespace com_object_detail

template <typename T, ModuleLocking locking = ModuleLocking::Lock>
class ComObjectOf final : private com_object_detail::ModuleLockHolder<locking>, public T {
 public:
  // Makes an object from `args` and stores its face for `iid`, with one
  // reference, in `*out`. E_POINTER for a null `out`; E_OUTOFMEMORY when
  // memory runs out; E_NOINTERFACE (the object destroyed at once) when it
  // has no such face. On failure `*out` is null.
  template <typename... Args>
  static HRESULT Create(REFIID iid, void** out, Args&&... args) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    ComObjectOf* object;
    try {
      object = new ComObjectOf(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    object->AddRef();
    const HRESULT result = object->QueryInterface(iid, out);
    object->Release();
    return result;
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

  uint32_t AddRef() override { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

  uint32_t Release() override {
    const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  template <typename... Args>
  explicit ComObjectOf(Args&&... args) : T(std::forward<Args>(args)...) {}
  ~ComObjectOf() = default;

  std::atomic<uint32_t> references_{0};
};

}  // namespace Toveld
