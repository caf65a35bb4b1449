// ThreadInfo: jobs, the counted pieces of work that run on the thread pool or
// on a thread of their own.
//
// A job binds an object, one of its member functions and up to two arguments
// (or a plain function and two arguments) and carries a manual-reset
// completion `event`. Whoever runs it (a pool worker, `StartJobThread`) calls
// `RunJob`, which sets the event whether the work returned or threw; a job
// that is dropped without running has its event set as well. The event is the
// only completion signal: a caller that needs a result has the work store it
// in the object or the argument before the event is set.
//
// Arguments are stored by value as the bound function's parameter types
// without reference and const (a function taking `const WString&` gets a
// reference to the job's own copy), so nothing the caller passed needs to
// outlive the call to `MakeThreadInfo`. The object is borrowed: the caller
// keeps it alive until the event is set. A function's result is ignored.
//
// Thread-safety: jobs are counted with interlocked operations and may be
// referenced from any thread; `Run` is called once, by one thread.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/sync/Event.h"
#include "runtime/Ref.h"

namespace Toveld {

class ThreadInfoImplBase : public Referable<AtomicCounter> {
 public:
  ThreadInfoImplBase() : event(EventReset::Manual) {}
  // Does the work. Called by RunJob only.
  virtual void Run() = 0;

  // Set once the job has run or been dropped; never reset.
  Event event;
};

namespace thread_info_detail {

// The stored form of the parameters of a member function or function.
template <typename Fn>
struct Signature;
template <typename R, typename C, typename... P>
struct Signature<R (C::*)(P...)> {
  using Stored = std::tuple<std::remove_cvref_t<P>...>;
};
template <typename R, typename C, typename... P>
struct Signature<R (C::*)(P...) const> {
  using Stored = std::tuple<std::remove_cvref_t<P>...>;
};
template <typename R, typename... P>
struct Signature<R (*)(P...)> {
  using Stored = std::tuple<std::remove_cvref_t<P>...>;
};

template <typename Fn, std::size_t I>
using StoredArg = std::tuple_element_t<I, typename Signature<Fn>::Stored>;
template <typename Fn>
inline constexpr std::size_t kArity = std::tuple_size_v<typename Signature<Fn>::Stored>;

}  // namespace thread_info_detail

template <typename C, typename Fn>
class ThreadInfoImpl0 : public ThreadInfoImplBase {
 public:
  ThreadInfoImpl0(C* object, Fn fn) : object_(object), fn_(fn) {}
  void Run() override { static_cast<void>((object_->*fn_)()); }

 private:
  C* object_;
  Fn fn_;
};

template <typename C, typename Fn, typename A>
class ThreadInfoImpl1 : public ThreadInfoImplBase {
 public:
  ThreadInfoImpl1(C* object, Fn fn, A a) : object_(object), fn_(fn), a_(std::move(a)) {}
  void Run() override { static_cast<void>((object_->*fn_)(a_)); }

 private:
  C* object_;
  Fn fn_;
  A a_;
};

template <typename C, typename Fn, typename A, typename B>
class ThreadInfoImpl2 : public ThreadInfoImplBase {
 public:
  ThreadInfoImpl2(C* object, Fn fn, A a, B b) : object_(object), fn_(fn), a_(std::move(a)), b_(std::move(b)) {}
  void Run() override { static_cast<void>((object_->*fn_)(a_, b_)); }

 private:
  C* object_;
  Fn fn_;
  A a_;
  B b_;
};

template <typename Fn, typename A, typename B>
class ThreadInfoImplFun2 : public ThreadInfoImplBase {
 public:
  ThreadInfoImplFun2(Fn fn, A a, B b) : fn_(fn), a_(std::move(a)), b_(std::move(b)) {}
  void Run() override { static_cast<void>(fn_(a_, b_)); }

 private:
  Fn fn_;
  A a_;
  B b_;
};

// A new job, its event unsignalled, that calls (object->*fn)(args...).
template <typename C, typename Fn>
  requires(std::is_member_function_pointer_v<Fn> && thread_info_detail::kArity<Fn> == 0)
Ref<ThreadInfoImplBase> MakeThreadInfo(C* object, Fn fn) {
  return Ref<ThreadInfoImplBase>(new ThreadInfoImpl0<C, Fn>(object, fn));
}

template <typename C, typename Fn>
  requires(std::is_member_function_pointer_v<Fn> && thread_info_detail::kArity<Fn> == 1)
Ref<ThreadInfoImplBase> MakeThreadInfo(C* object, Fn fn, thread_info_detail::StoredArg<Fn, 0> a) {
  using A = thread_info_detail::StoredArg<Fn, 0>;
  return Ref<ThreadInfoImplBase>(new ThreadInfoImpl1<C, Fn, A>(object, fn, std::move(a)));
}

template <typename C, typename Fn>
  requires(std::is_member_function_pointer_v<Fn> && thread_info_detail::kArity<Fn> == 2)
Ref<ThreadInfoImplBase> MakeThreadInfo(C* object, Fn fn, thread_info_detail::StoredArg<Fn, 0> a,
                                       thread_info_detail::StoredArg<Fn, 1> b) {
  using A = thread_info_detail::StoredArg<Fn, 0>;
  using B = thread_info_detail::StoredArg<Fn, 1>;
  return Ref<ThreadInfoImplBase>(new ThreadInfoImpl2<C, Fn, A, B>(object, fn, std::move(a), std::move(b)));
}

// A new job that calls fn(a, b).
template <typename R, typename P1, typename P2>
Ref<ThreadInfoImplBase> MakeThreadInfo(R (*fn)(P1, P2), std::remove_cvref_t<P1> a, std::remove_cvref_t<P2> b) {
  using A = std::remove_cvref_t<P1>;
  using B = std::remove_cvref_t<P2>;
  return Ref<ThreadInfoImplBase>(new ThreadInfoImplFun2<R (*)(P1, P2), A, B>(fn, std::move(a), std::move(b)));
}

// Runs the job; whatever it throws is caught and written to the general log.
// Then sets its event, so waiters always wake.
void RunJob(ThreadInfoImplBase& job) noexcept;

// Runs the job on a thread of its own, which holds a reference to it until
// the job has run; the caller does not wait. When no thread can be started
// the job is dropped: its event is set without running it.
void StartJobThread(Ref<ThreadInfoImplBase> job);

}  // namespace Toveld
