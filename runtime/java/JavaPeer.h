// JavaPeer: a Java wrapper object's link to the server object it stands
// for. The wrapper's `long` field "peer" holds the address of a heap cell
// with one counted reference of its own; each wrapper has its own cell, so
// two wrappers of one object are released independently.
//
// Java calls reach a wrapper on many threads at once (RMI), so a cell is
// only read and freed under one process-wide lock: a native copies the
// cell's reference under it and works on its copy, and a release clears
// "peer" and frees the cell under it. A release racing a call therefore
// never frees a cell under it; the object lives on until the call's copy
// goes. The lock is never held while the server object works.
#pragma once

#include <jni.h>

#include <mutex>

#include "runtime/Ref.h"

namespace Toveld {

std::mutex& JavaPeerLock();

template <typename T>
struct JavaPeerCell {
  Ref<T> object;
};

// A new cell holding `object`, as the value to store in "peer".
template <typename T>
jlong NewJavaPeer(Ref<T> object) {
  return static_cast<jlong>(reinterpret_cast<intptr_t>(new JavaPeerCell<T>{std::move(object)}));
}

// A copy of the reference in the cell of `wrapper`; null when its "peer"
// is 0 (released, or not made by the server).
template <typename T>
Ref<T> ReadJavaPeer(JNIEnv* env, jobject wrapper, jfieldID peerField) {
  std::lock_guard lock(JavaPeerLock());
  auto* cell = reinterpret_cast<JavaPeerCell<T>*>(static_cast<intptr_t>(env->GetLongField(wrapper, peerField)));
  return cell == nullptr ? Ref<T>() : cell->object;
}

// Sets "peer" of `wrapper` to 0, frees its cell and gives the cell's
// reference (null when "peer" was 0 already), so that the caller drops it
// outside the lock.
template <typename T>
Ref<T> TakeJavaPeer(JNIEnv* env, jobject wrapper, jfieldID peerField) {
  std::lock_guard lock(JavaPeerLock());
  auto* cell = reinterpret_cast<JavaPeerCell<T>*>(static_cast<intptr_t>(env->GetLongField(wrapper, peerField)));
  if (cell == nullptr) return Ref<T>();
  env->SetLongField(wrapper, peerField, 0);
  Ref<T> object = std::move(cell->object);
  delete cell;
  return object;
}

}  // namespace Toveld
