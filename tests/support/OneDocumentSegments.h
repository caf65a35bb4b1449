// OneDocumentSegments: writes text documents as one-document segments
// through the index's own document writer, as the partition's add road
// does, for tests and benchmarks of what reads and merges them.
//
//   TestTextDocument doc{u"Some text.", {{u"__url", u"http://a/"}}};
//   WriteOneDocumentSegment(*dir, u"en1", doc, settings);
//
// The collection's language processors must be loaded (a
// LanguageProcessorTable alive), and the settings' attribute manager must
// define the attributes that should be stored, sorted or counted.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "index/IndexSettings.h"
#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

struct TestTextDocument {
  WString text{};
  // (name, value) in the order they are added.
  std::vector<std::pair<WString, WString>> attributes{};
  int32_t language = 0;
};

void WriteOneDocumentSegment(Directory& directory, const WString& name, const TestTextDocument& document,
                             const IndexSettings& settings);

}  // namespace Toveld::Testing
