/*
 * Joins the whole line first, so that it goes to standard error in one fwrite call.
 */
#include "platform/system/MessageBox.h"

#include <cstdio>
#include <string>

namespace Toveld {

void MessageBox(std::string_view caption, std::string_view text) {
  std::string line(caption);
  line += ": ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace Toveld
