/*
 * Walks a registry key recursively and writes the line of a key before those of its sub-keys. A
 * failed read is recorded as a test failure and the walk goes on.
 */
#include "tests/support/RegistryDump.h"

#include <gtest/gtest.h>

namespace Toveld {
namespace {

void Walk(const RegistryKey& key, std::vector<std::string>& out) {
  std::string line = key.path();
  std::vector<RegistryValue> values;
  EXPECT_EQ(key.GetValues(values), ERROR_SUCCESS) << key.path();
  for (const RegistryValue& v : values) {
    std::string shown;
    // Type 1 data of a, b and a 0 byte under the name N shows as N=1:ab|.
    for (char c : v.data) shown += c == '\0' ? '|' : c;
    line += " " + v.name + "=" + std::to_string(v.type) + ":" + shown;
  }
  out.push_back(line);
  std::vector<std::string> names;
  EXPECT_EQ(key.GetSubKeyNames(names), ERROR_SUCCESS) << key.path();
  for (const std::string& name : names) {
    RegistryKey sub;
    EXPECT_EQ(sub.Open(key, name, kKeyRead), ERROR_SUCCESS) << name;
    // A sub-key that did not open gets no line of its own.
    if (sub.IsOpen()) Walk(sub, out);
  }
}

}  // namespace

std::vector<std::string> DumpRegistry(const RegistryKey& key) {
  std::vector<std::string> out;
  Walk(key, out);
  return out;
}

}  // namespace Toveld
