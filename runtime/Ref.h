// Ref: intrusive reference counting, and the root of the plug-in interfaces.
//
// `Referable<int>` objects are used by one thread at a time;
// `Referable<AtomicCounter>` objects may be shared by threads, and exactly one
// thread (the one whose decrement reaches zero) destroys them. A new object
// starts at count 0; the first `Ref` that takes it raises the count to 1.
//
// A type that is counted but not derived from `Referable` (a plain record
// whose count is its first field) plugs in by defining, in its own namespace,
//   void RefAddReference(T*);  void RefDropReference(T*);
// where the second frees the object when the count reaches zero.
//
// A `Ref` variable itself is not thread-safe: two threads must not write one
// `Ref` at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace Toveld {

// 32-bit signed counter with interlocked increment and decrement, each
// returning the new value.
class AtomicCounter {
 public:
  AtomicCounter(int32_t v = 0) : value_(v) {}
  AtomicCounter(const AtomicCounter&) = delete;
  AtomicCounter& operator=(const AtomicCounter&) = delete;
  int32_t operator++() { return value_.fetch_add(1, std::memory_order_relaxed) + 1; }
  int32_t operator--() { return value_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  operator int32_t() const { return value_.load(std::memory_order_acquire); }

 private:
  std::atomic<int32_t> value_;
};

// Polymorphic base holding one counter. Copying an object never copies its
// count: the copy starts unreferenced.
template <typename Counter>
class Referable {
 public:
  Referable() : refCount_(0) {}
  Referable(const Referable&) : refCount_(0) {}
  Referable& operator=(const Referable&) { return *this; }
  virtual ~Referable() = default;

  void AddReference() const { ++refCount_; }
  // Drops one reference; deletes the object when none is left.
  void DropReference() const {
    if (--refCount_ == 0) delete this;
  }
  int32_t ReferenceCount() const { return refCount_; }

 private:
  mutable Counter refCount_;
};

template <typename C>
inline void RefAddReference(const Referable<C>* p) {
  p->AddReference();
}
template <typename C>
inline void RefDropReference(const Referable<C>* p) {
  p->DropReference();
}

// Smart pointer over an intrusively counted object; null allowed.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : p_(p) {
    if (p_) RefAddReference(p_);
  }
  Ref(const Ref& other) : Ref(other.p_) {}
  template <typename U>
  Ref(const Ref<U>& other) : Ref(other.get()) {}
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~Ref() {
    if (p_) RefDropReference(p_);
  }

  Ref& operator=(const Ref& other) { return Assign(other.p_); }
  Ref& operator=(T* p) { return Assign(p); }
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(p_, std::exchange(other.p_, nullptr));
      if (old) RefDropReference(old);
    }
    return *this;
  }

  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  // The new object gains its reference before the old one is dropped, so an
  // object reachable only through the old one survives.
  Ref& Assign(T* p) {
    if (p == p_) return *this;
    if (p) RefAddReference(p);
    T* old = std::exchange(p_, p);
    if (old) RefDropReference(old);
    return *this;
  }

  T* p_ = nullptr;
};

template <typename T, typename... Args>
Ref<T> MakeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

// The object of `from` seen as a `To` (a dynamic cast); null when it is
// none. The pointer is borrowed: `from`, taken by value, drops its
// reference on return, so the caller must hold another Ref to the object
// for as long as it uses the result.
template <typename To, typename From>
To* RefDynamicCast(Ref<From> from) {
  return dynamic_cast<To*>(from.get());
}

// Root of the interfaces exchanged with plug-in libraries. An interface
// object has exactly one owner and is freed only through `Release`, never by
// `delete` in another library.
class Interface {
 public:
  virtual void Release() = 0;

 protected:
  virtual ~Interface() = default;
};

// Implements `Release` for one interface.
template <typename I>
class InterfaceImpl : public I {
 public:
  void Release() override { delete this; }

 protected:
  ~InterfaceImpl() override = default;
};

// Implements `Release` for an object offering two interfaces; releasing
// through either face deletes the one object.
template <typename I1, typename I2>
class InterfaceImpl2 : public I1, public I2 {
 public:
  void Release() override { delete this; }

 protected:
  ~InterfaceImpl2() override = default;
};

// Deleter so an interface object can live in a std::unique_ptr.
struct InterfaceReleaser {
  template <typename I>
  void operator()(I* p) const {
    if (p) p->Release();
  }
};

}  // namespace Toveld
