// CrawlerTypeInfo: what the crawler type registry knows of one type: how to
// restore a crawler of it, how to make a new one, and its display name.
// NameIdPair: one entry of the list of available types.
#pragma once

#include <cstdint>
#include <functional>

#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "crawlers/interfaces/ICrawler.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

struct CrawlerTypeInfo {
  // A crawler of the type from the rest of its ".crawler" stream (which
  // stands after the type id).
  using LoadFunction = std::function<Ref<ICrawler>(const Ref<InputStream>& stream, CrawlerCollectionInterface*)>;
  // A new crawler of the type with default settings.
  using CreateFunction =
      std::function<Ref<ICrawler>(int32_t type, const WString& name, CrawlerCollectionInterface* collection)>;

  LoadFunction load;
  CreateFunction create;
  WString name;
};

struct NameIdPair {
  WString name;
  int32_t id = 0;

  friend bool operator==(const NameIdPair&, const NameIdPair&) = default;
};

}  // namespace Toveld
