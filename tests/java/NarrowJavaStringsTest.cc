// 8-bit settings cross to Java as they are only when the VM reads them
// right: well-formed modified UTF-8.
#include <gtest/gtest.h>

#include <string_view>

#include "server/java/NarrowJavaStrings.h"

namespace Toveld {
namespace {

TEST(NarrowJavaStringsTest, OnlyModifiedUtf8PassesAsItIs) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view bytes;
    bool passes;
  } cases[] = {
      {""sv, true},
      {"agent/1.0"sv, true},
      {"caf\xC3\xA9 \xE4\xB8\xAD"sv, true},
      {"\xC0\x80"sv, true},                   // the VM's form of U+0000
      {"\xED\xA0\xB4\xED\xB4\x9E"sv, true},   // U+1D11E as two surrogates
      {"a\0b"sv, false},                      // a 0 byte
      {"\xF0\x9D\x84\x9E"sv, false},          // standard UTF-8 above U+FFFF
      {"\xC1\xA1"sv, false},                  // overlong
      {"\xE0\x80\xA1"sv, false},              // overlong
      {"\xC3"sv, false},                      // cut short
      {"\xE4\xB8"sv, false},                  // cut short
      {"\xA9"sv, false},                      // a stray continuation byte
      {"\xFF"sv, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsModifiedUtf8(c.bytes), c.passes) << testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace Toveld
