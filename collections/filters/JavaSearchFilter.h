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
// A context that cannot be set fails the search: SetQueryContext raises 83
// with why (no VM runs, the thread cannot attach, or "setFilterContext
// threw " and the exception's class and message). Fails closed otherwise:
// an AllowDocument while no VM runs, or whose allowDocument throws, refuses
// the document. Each Java exception is written to the general log with the
// call, the filter id and the exception's class and message, then cleared.
// Once the server's stop no longer waits for the searches still running
// (JavaNativeGate.h), either call raises the stop's error 77 instead of
// calling Java, and when Java comes back, so that its search ends with it.
//
// Thread-safety: AllowDocument may be called from several threads at once
// (the Java class must allow that too); SetQueryContext only while no
// AllowDocument runs on the instance.
#pragma once

#include <jni.h>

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
  // The same without raising: null, with the line logged in `whyNot`, when
  // the object cannot be made.
  static JavaSearchFilter* TryMake(int32_t filterId, const WString& jar, const WString& className, WString& whyNot);

  void SetQueryContext(int32_t context) override;
  bool AllowDocument(int32_t document) override;

 private:
  JavaSearchFilter(int32_t filterId, const JavaExtensionApi* api, jobject object);
  ~JavaSearchFilter() override;

  // A global reference to an object of the class, with the API it was made
  // through; null, with the line logged in `whyNot`, when none can be made.
  static jobject MakeObject(const WString& jar, const WString& className, const JavaExtensionApi*& api,
                            WString& whyNot);

  const int32_t filterId_;
  const JavaExtensionApi* api_ = nullptr;
  jobject object_ = nullptr;  // global reference
};

}  // namespace Toveld
