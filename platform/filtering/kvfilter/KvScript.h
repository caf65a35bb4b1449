// KvScript: what this KeyView kit makes of a control file, a text file
// whose first line is "KVFILTER SCRIPT": the answers of the kit's entries
// for it. Each further line is one directive (blank lines and lines
// starting with '#' are skipped):
//
//   autorec N                 recognition answers N (default 1: success)
//   format N                  the format value it reports (default 3)
//   canfilter N               the can-filter test answers N (default 0)
//   filter N                  filtering answers N (default 0) and, when not
//                             0, writes nothing
//   text TEXT                 text the filtered output holds (directives
//                             add up)
//   summary N                 the summary answers N (default 0)
//   element VALID TYPE NAME VALUE
//                             the next summary element: VALID 0 or 1, TYPE
//                             a number, NAME one word ("-": no name), VALUE
//                             by type: 1 and 6 text, 2 and 5 a 32-bit
//                             number, 3 a 64-bit number, 7 a decimal
//                             fraction, other types nothing
//
// N is a decimal number. TEXT and text values run to the end of the line,
// UTF-8, with the escapes \n, \r, \t and \\.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Toveld {

struct KvScriptElement {
  int32_t valid = 1;
  int32_t type = 0;
  std::optional<std::string> name;
  std::string text;  // types 1 and 6
  int64_t number = 0;  // types 2, 3 and 5
  double fraction = 0;  // type 7
};

struct KvScript {
  int32_t autorec = 1;
  int32_t format = 3;
  int32_t canFilter = 0;
  int32_t filter = 0;
  std::string text;
  int32_t summary = 0;
  std::vector<KvScriptElement> elements;

  // The script in `bytes`; nothing when they are not a valid script.
  static std::optional<KvScript> Parse(const std::string& bytes);
};

}  // namespace Toveld
