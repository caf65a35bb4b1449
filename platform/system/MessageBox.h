// MessageBox: a message for the person at the console. Without a desktop
// it is a line on standard error, "<caption>: <text>", beside what the
// caller logs; nothing waits for a confirmation.
#pragma once

#include <string_view>

namespace Toveld {

void MessageBox(std::string_view caption, std::string_view text);

}  // namespace Toveld
