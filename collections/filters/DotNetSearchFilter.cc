#include "collections/filters/DotNetSearchFilter.h"

#include <mutex>

#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"

namespace Toveld {
namespace {

// The process's .NET state: the settings for the runtime's first start and
// whether the filters' domain exists.
struct DotNetState {
  std::mutex lock;
  DotNetRuntimeSettings settings;  // guarded by lock
  bool domainMade = false;         // guarded by lock
};

DotNetState& State() {
  static DotNetState state;
  return state;
}

// Binds the runtime and makes the domain unless it exists; false (logged
// when binding failed) when there is no domain afterwards.
bool EnsureFiltersDomain(DotNetRuntimeHost& host) {
  DotNetState& state = State();
  std::lock_guard guard(state.lock);
  if (state.domainMade) return true;
  const int32_t bound = host.BindRuntime(state.settings);
  if (DotNetFailed(bound)) {
    OutputToLog(1, "Can't load .NET Support Error=0x%x", bound);
    return false;
  }
  state.domainMade = !DotNetFailed(
      host.CreateDomain(u"Filters", ServerDirectories::Instance().GetBaseDir(), {u"filters", u"bin"}));
  return state.domainMade;
}

}  // namespace

void DotNetSearchFilter::SetRuntime(std::optional<WString> version, std::optional<WString> buildFlavor,
                                    uint32_t startupFlags) {
  DotNetState& state = State();
  std::lock_guard guard(state.lock);
  state.settings = {std::move(version), std::move(buildFlavor), startupFlags};
}

void DotNetSearchFilter::ResetForTesting() {
  DotNetState& state = State();
  std::lock_guard guard(state.lock);
  state.settings = {};
  state.domainMade = false;
}

DotNetSearchFilter::DotNetSearchFilter(int32_t filterId, const WString& assembly, const WString& className) {
  DotNetRuntimeHost& host = GetDotNetRuntimeHost();
  if (!EnsureFiltersDomain(host)) return;
  const int32_t made = host.CreateFilterObject(assembly, className, object_);
  if (DotNetFailed(made)) {
    object_.reset();
    OutputToLog(1, "Can't load .NET filter id=%d.  Error=0x%x", filterId, made);
  }
}

void DotNetSearchFilter::SetQueryContext(int32_t context) {
  if (object_ == nullptr) return;
  contextFailed_ = DotNetFailed(object_->SetFilterContext(context));
}

bool DotNetSearchFilter::AllowDocument(int32_t document) {
  if (object_ == nullptr || contextFailed_) return false;
  int16_t allow = -1;  // VARIANT_TRUE
  if (DotNetFailed(object_->AllowDocument(document, &allow))) return false;
  return allow != 0;
}

}  // namespace Toveld
