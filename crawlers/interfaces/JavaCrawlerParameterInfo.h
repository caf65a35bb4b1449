// JavaCrawlerParameterInfo: one parameter that a Java crawler class offers
// its clients, as IJavaCrawler::GetParameterInfo lists it.
#pragma once

#include <cstdint>

#include "runtime/Text.h"

namespace Toveld {

struct JavaCrawlerParameterInfo {
  WString name;
  WString displayName;
  int32_t type = 0;
  WString value;

  friend bool operator==(const JavaCrawlerParameterInfo&, const JavaCrawlerParameterInfo&) = default;
};

}  // namespace Toveld
