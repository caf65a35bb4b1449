/*
 * Brackets use of the XML library between paired start and stop calls made under one lock.
 */
#include "runtime/XMLPlatformScope.h"

#include <mutex>

#include <xercesc/util/PlatformUtils.hpp>

namespace Toveld {
namespace {

std::mutex& PlatformLock() {
  // Built on first use, so static initialisation order does not matter.
  static std::mutex lock;
  return lock;
}

}  // namespace

XMLPlatformScope::XMLPlatformScope() {
  std::lock_guard guard(PlatformLock());
  xercesc::XMLPlatformUtils::Initialize();
}

XMLPlatformScope::~XMLPlatformScope() {
  std::lock_guard guard(PlatformLock());
  xercesc::XMLPlatformUtils::Terminate();
}

}  // namespace Toveld
