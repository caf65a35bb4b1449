// FakeDotNetHost: a .NET runtime host for tests, installed for the scope of
// the object. Its filter objects keep the documents that their context
// divides (every document before a context is set) and fail, with
// kFakeFailure, a negative context or document; a type named "Missing"
// cannot be made. It records what it was asked.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/DotNetRuntimeHost.h"

namespace Toveld {

inline constexpr int32_t kFakeFailure = static_cast<int32_t>(0x80070057u);  // E_INVALIDARG

class FakeDotNetFilterObject final : public DotNetFilterObject {
 public:
  int32_t SetFilterContext(int32_t context) override {
    if (context < 0) return kFakeFailure;
    context_ = context;
    return 0;
  }
  int32_t AllowDocument(int32_t document, int16_t* allow) override {
    if (document < 0) return kFakeFailure;  // leaves *allow as it was
    *allow = document % context_ == 0 ? -1 : 0;
    return 0;
  }

 private:
  std::atomic<int32_t> context_{1};
};

class FakeDotNetHost final : public DotNetRuntimeHost {
 public:
  FakeDotNetHost() : previous_(SetDotNetRuntimeHost(this)) {}
  ~FakeDotNetHost() override { SetDotNetRuntimeHost(previous_); }

  int32_t BindRuntime(const DotNetRuntimeSettings& settings) override {
    std::lock_guard guard(lock_);
    binds.push_back(settings);
    return 0;
  }
  int32_t CreateDomain(const std::u16string& name, const std::u16string& base,
                       const std::vector<std::u16string>& privatePaths) override {
    std::lock_guard guard(lock_);
    domains.push_back({name, base, privatePaths});
    return domainResult;
  }
  int32_t CreateFilterObject(const std::u16string& assembly, const std::u16string& typeName,
                             std::unique_ptr<DotNetFilterObject>& object) override {
    std::lock_guard guard(lock_);
    objects.push_back(assembly + u"/" + typeName);
    if (typeName == u"Missing") return static_cast<int32_t>(0x80070002u);
    object = std::make_unique<FakeDotNetFilterObject>();
    return 0;
  }

  struct Domain {
    std::u16string name;
    std::u16string base;
    std::vector<std::u16string> privatePaths;
  };
  // Read once no filter is being made.
  std::vector<DotNetRuntimeSettings> binds;
  std::vector<Domain> domains;
  std::vector<std::u16string> objects;  // "assembly/type" of each object asked for
  int32_t domainResult = 0;

 private:
  std::mutex lock_;
  DotNetRuntimeHost* previous_;
};

}  // namespace Toveld
