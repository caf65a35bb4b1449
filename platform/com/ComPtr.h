// ComPtr<T>: owns one reference to a COM object and releases it when it
// goes, so that every path out of a function lets go of what it obtained.
//
// Thread-safety: none; a ComPtr is used by one thread.
#pragma once

#include <utility>

namespace Toveld {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller holds.
  explicit ComPtr(T* object) : object_(object) {}
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Releases what is held; the pointer becomes null.
  void Reset() {
    if (object_) std::exchange(object_, nullptr)->Release();
  }
  // Releases what is held and gives the address for an out argument that
  // hands over a reference (T**).
  T** Out() {
    Reset();
    return &object_;
  }
  // Releases what is held and gives the address for an out argument typed
  // void** (QueryInterface, the filter loaders).
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

 private:
  T* object_ = nullptr;
};

}  // namespace Toveld
