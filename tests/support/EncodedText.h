// EncodedText: UTF-8 text written in another character set, for tests that
// feed parsers and crawls documents in the sets the web serves.
#pragma once

#include <string>

namespace Toveld::Testing {

// `utf8` in the set glibc calls `set`, shifted back to its starting state
// at the end (a stateful set's last escape). Fails the test when glibc
// cannot write it.
std::string EncodedIn(const char* set, const std::string& utf8);

}  // namespace Toveld::Testing
