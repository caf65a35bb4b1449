// JavaSearchFilter: a search filter written in Java, an object of a class
// from a jar in the filters folder that implements com.toveld.SearchFilter.
//
// The object is made once, through com.toveld.Toveld.getObjectFromClass,
// and held by a global reference. Every call runs on the calling thread,
// attached to the VM for the call when it was not attached already.
//
// A filter whose object cannot be made (no VM running, a thread that
// cannot attach, a jar that is missing or damaged, a class that cannot be
// loaded or made or is no SearchFilter) is never made: the constructor
// writes "Can't create object %ls in jar %ls: " and the cause (the Java
// exception's class and message) to the general log and raises 83 with
// that line, so that the search that asked for it fails with it.
//
// Fails closed: a call made while no VM runs refuses every document. A
// setFilterContext that throws leaves the instance refusing every document
// until the next context is set; an allowDocument that throws refuses that
// document. Each Java exception is written to the general log with the
// call, the filter id and the exception's class and message, then cleared.
//
// Thread-safety: AllowDocument may be called from several threads at once
// (the Java class must allow that too); SetQueryContext only while no
// AllowDocument runs on the instance.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/records/SearchFilter.h"

namespace Toveld {

struct JavaExtensionApi;

class JavaSearchFilter final : public InterfaceImpl<ISearchFilter> {
 public:
  // `jar`: relative to the filters folder. Raises 83 (above) when the
  // object cannot be made.
  JavaSearchFilter(int32_t filterId, const WString& jar, const WString& className);

  void SetQueryContext(int32_t context) override;
  bool AllowDocument(int32_t document) override;

 private:
  ~JavaSearchFilter() override;

  const int32_t filterId_;
  const JavaExtensionApi* api_ = nullptr;
  jobject object_ = nullptr;  // global reference
  std::atomic<bool> contextFailed_{false};
};

}  // namespace Toveld
