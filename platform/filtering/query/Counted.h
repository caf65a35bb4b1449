// Counted<I, kIid>: the reference count and the QueryInterface of a COM
// object of this library that offers the one interface I (identified by
// kIid) besides IUnknown.
//
// A new object holds one reference, its creator's.
//
// Thread-safety: the count may be changed by any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Unknown.h"

namespace Toveld {

template <typename I, const IID& kIid>
class Counted : public I {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == kIid) {
      AddRef();
      *object = static_cast<I*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++count_; }
  uint32_t Release() override {
    const uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  Counted() = default;
  virtual ~Counted() = default;

 private:
  std::atomic<uint32_t> count_{1};
};

}  // namespace Toveld
