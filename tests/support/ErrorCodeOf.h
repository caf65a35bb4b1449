// ErrorCodeOf: the code of the ServerRuntimeError an action raises, for
// tests that check which error a bad input gives.
//
//   EXPECT_EQ(ErrorCodeOf([&] { reader.Open(u"x"); }), 15);
#pragma once

#include <cstdint>

#include "runtime/ServerRuntimeError.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

// What ErrorCodeOf gives when the action raises nothing (no error uses it).
inline constexpr int32_t kNoError = -100;

// Runs `action`; the code of the ServerRuntimeError it raised, or kNoError.
// With `message`, the error's message is stored there.
template <typename Action>
int32_t ErrorCodeOf(Action&& action, WString* message = nullptr) {
  try {
    action();
  } catch (const ServerRuntimeError& e) {
    if (message) *message = e.message;
    return e.code;
  }
  return kNoError;
}

}  // namespace Toveld::Testing
