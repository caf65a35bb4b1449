// DotNetSearchFilter: a search filter written as a .NET class, an object in
// the server's "Filters" application domain reached through the platform's
// .NET runtime host.
//
// The first filter made binds the runtime with the settings of SetRuntime
// and makes the domain (based at the server's base folder, searching its
// "filters" and "bin" folders); the domain then lives as long as the
// process. A filter whose domain or object could not be made tries nothing
// more; the next filter made tries the domain again. Linux has no .NET
// runtime, so there every .NET filter logs "Can't load .NET Support
// Error=0x80131700".
//
// Fails closed: a filter without an object, one whose SetFilterContext
// failed for the current search, and an AllowDocument call that fails all
// refuse the document. Log lines go to the thread's log sink at level 1.
//
// Thread-safety: as ISearchFilter; construction and SetRuntime may run on
// any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/system/DotNetRuntimeHost.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/records/SearchFilter.h"

namespace Toveld {

class DotNetSearchFilter final : public InterfaceImpl<ISearchFilter> {
 public:
  // Keeps copies of the runtime settings for the runtime's first start
  // (none given: no version, no flavour, flags 0).
  static void SetRuntime(std::optional<WString> version, std::optional<WString> buildFlavor, uint32_t startupFlags);
  // Forgets the settings and the domain. For tests.
  static void ResetForTesting();

  // Logs "Can't load .NET Support Error=0x%x" when the runtime cannot be
  // bound and "Can't load .NET filter id=%d.  Error=0x%x" when the object
  // cannot be made.
  DotNetSearchFilter(int32_t filterId, const WString& assembly, const WString& className);

  void SetQueryContext(int32_t context) override;
  bool AllowDocument(int32_t document) override;

 private:
  ~DotNetSearchFilter() override = default;

  std::unique_ptr<DotNetFilterObject> object_;  // null: refuses everything
  std::atomic<bool> contextFailed_{false};
};

}  // namespace Toveld
