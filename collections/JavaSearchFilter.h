// JavaSearchFilter: a search filter written in Java, an object of a class
// from a jar in the filters folder that implements com.toveld.SearchFilter.
//
// The object is made once, through com.toveld.Toveld.getObjectFromClass,
// and held by a global reference. Every call runs on the calling thread,
// attached to the VM for the call when it was not attached already.
//
// Fails closed: a filter whose object could not be made (no VM running, a
// thread that cannot attach, no such class, a class that cannot be made or
// is no SearchFilter) refuses every document, and so does a call made
// while no VM runs. A setFilterContext that throws leaves the instance
// refusing every document until the next context is set; an allowDocument
// that throws refuses that document. Java exceptions are logged at level 1
// through the thread's log sink and cleared.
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
#include "search/SearchFilter.h"

namespace Toveld {

struct JavaExtensionApi;

class JavaSearchFilter final : public InterfaceImpl<ISearchFilter> {
 public:
  // `jar`: relative to the filters folder. Logs "Can't create object %ls in
  // jar %ls" (class, jar path) at level 1 when it gets no object.
  JavaSearchFilter(int32_t filterId, const WString& jar, const WString& className);

  void SetQueryContext(int32_t context) override;
  bool AllowDocument(int32_t document) override;

 private:
  ~JavaSearchFilter() override;

  // The object for `jarPath` and `className`; null when it cannot be made.
  jobject MakeObject(JNIEnv* env, const WString& jarPath, const WString& className);

  const int32_t filterId_;
  const JavaExtensionApi* api_ = nullptr;
  jobject object_ = nullptr;  // global reference; null: refuses everything
  std::atomic<bool> contextFailed_{false};
};

}  // namespace Toveld
