/*
 * Keeps the process's choice of .NET host in one atomic pointer, with a default host that fails
 * each step when none is installed.
 */
#include "platform/system/DotNetRuntimeHost.h"

#include <atomic>

namespace Toveld {
namespace {

// Linux: there is no runtime to bind, so nothing after binding is reached.
class MissingDotNetRuntime final : public DotNetRuntimeHost {
 public:
  int32_t BindRuntime(const DotNetRuntimeSettings&) override { return kDotNetRuntimeMissing; }
  int32_t CreateDomain(const std::u16string&, const std::u16string&, const std::vector<std::u16string>&) override {
    return kDotNetRuntimeMissing;
  }
  int32_t CreateFilterObject(const std::u16string&, const std::u16string&,
                             std::unique_ptr<DotNetFilterObject>&) override {
    return kDotNetRuntimeMissing;
  }
};

MissingDotNetRuntime defaultHost;
// Null stands for defaultHost, so the value that SetDotNetRuntimeHost returns can be passed back
// to it to restore the earlier state, even when nothing had been installed.
std::atomic<DotNetRuntimeHost*> installedHost{nullptr};

}  // namespace

DotNetRuntimeHost& GetDotNetRuntimeHost() {
  // Pairs with the exchange below: a thread that sees the new pointer also sees the host as it was
  // set up before being installed.
  DotNetRuntimeHost* host = installedHost.load(std::memory_order_acquire);
  return host != nullptr ? *host : defaultHost;
}

DotNetRuntimeHost* SetDotNetRuntimeHost(DotNetRuntimeHost* host) {
  return installedHost.exchange(host, std::memory_order_acq_rel);
}

}  // namespace Toveld
