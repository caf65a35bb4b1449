// DotNetRuntimeHost: hosting the .NET runtime in the server process, for
// the search filters written as .NET classes.
//
// The host binds the runtime, makes an application domain and creates
// objects in it; every step answers with a COM result code (negative is a
// failure). Linux has no .NET runtime: the process's default host fails
// every step with kDotNetRuntimeMissing. Tests install a host of their
// own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Toveld {

// CLR_E_SHIM_RUNTIMELOAD: the runtime could not be loaded.
inline constexpr int32_t kDotNetRuntimeMissing = static_cast<int32_t>(0x80131700u);

inline constexpr bool DotNetFailed(int32_t result) { return result < 0; }

// How the runtime is started: its version and build flavour (none: the
// runtime's defaults) and start-up flags.
struct DotNetRuntimeSettings {
  std::optional<std::u16string> version;
  std::optional<std::u16string> buildFlavor;
  uint32_t startupFlags = 0;
};

// A managed search filter object, seen through its ToveldLib.ISearchFilter
// interface. Released by destruction.
class DotNetFilterObject {
 public:
  virtual ~DotNetFilterObject() = default;
  virtual int32_t SetFilterContext(int32_t context) = 0;
  // Sets *allow (a VARIANT_BOOL: 0 false, -1 true) for the document.
  virtual int32_t AllowDocument(int32_t document, int16_t* allow) = 0;
};

class DotNetRuntimeHost {
 public:
  virtual ~DotNetRuntimeHost() = default;
  // Binds the runtime with these settings.
  virtual int32_t BindRuntime(const DotNetRuntimeSettings& settings) = 0;
  // Starts the bound runtime and makes the application domain `name`, based
  // at `applicationBase`, with `privatePaths` (relative to the base)
  // appended to its search path.
  virtual int32_t CreateDomain(const std::u16string& name, const std::u16string& applicationBase,
                               const std::vector<std::u16string>& privatePaths) = 0;
  // An object of the type `typeName` from the assembly `assembly`, made in
  // the domain made last; `object` is set only on success.
  virtual int32_t CreateFilterObject(const std::u16string& assembly, const std::u16string& typeName,
                                     std::unique_ptr<DotNetFilterObject>& object) = 0;
};

// The installed host, else the process's default one. Thread-safe.
DotNetRuntimeHost& GetDotNetRuntimeHost();

// Installs `host` (not owned; null for the default) and returns the one
// installed before. For tests; install while no filter is being made.
DotNetRuntimeHost* SetDotNetRuntimeHost(DotNetRuntimeHost* host);

}  // namespace Toveld
