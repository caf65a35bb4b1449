// RegistryDump: a registry tree as lines, for tests that check exact key
// sets: each key's path, then " name=type:data" per value in the order they
// were set, the data's 0 bytes shown as '|'; keys depth first, sub-keys in
// ASCII-case-insensitive order.
#pragma once

#include <string>
#include <vector>

#include "platform/system/RegistryKey.h"

namespace Toveld {

std::vector<std::string> DumpRegistry(const RegistryKey& key);

}  // namespace Toveld
