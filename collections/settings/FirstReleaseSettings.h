// FirstReleaseSettings: the untagged settings file of the first release,
// kept as "collections.v1.0" once it has been read.
//
// Layout (VInt and byte strings: VInt byte count, then UTF-8 bytes):
//   VInt n, then n VInts (not used);
//   VInt crawlers, each:
//     VInt type (1 a directory crawler, any other a web crawler);
//     byte strings name, location (root folder or root URL) and a third
//       text (not used);
//     type 1 only: VInt Recursive (0/1), VInt default language;
//     VInt attributes, each a byte string name and a VInt kind (0 to 4;
//       other kinds are not added).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "collections/settings/AttributeRegistry.h"
#include "collections/settings/CollectionSettingsHost.h"
#include "runtime/InputStream.h"
#include "runtime/Text.h"

namespace Toveld {

struct FirstReleaseAttribute {
  WString name;
  int32_t kind = 0;
};

using FirstReleaseCrawlerSink =
    std::function<void(const FirstReleaseCrawler& crawler, const std::vector<FirstReleaseAttribute>& attributes)>;

// Reads the layout and hands each crawler with its attributes to `sink`, in
// file order, as soon as it is read. Raises the stream's errors (15 for a
// file cut short) and what `sink` raises.
void ReadFirstReleaseSettings(InputStream& in, const FirstReleaseCrawlerSink& sink);

// Adds the attribute for "__user" by its kind: 0 the simple add of a
// string; 1 to 4 the full add of a string attribute, no dimension, not
// sortable, returned with results for 2 and 4, tokenized for 3 and 4.
// Other kinds add nothing.
void AddFirstReleaseAttribute(AttributeRegistry& registry, const FirstReleaseAttribute& attribute);

}  // namespace Toveld
