// CollectionSettingsHost: what the settings file reads and writes of the
// collection beyond its settings record, registry and partitions: its
// crawler table and its start and end tag pairs.
//
// The settings file calls these with the collection's settings lock held.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/Text.h"

namespace Toveld {

// A crawler of a collection of the first release.
struct FirstReleaseCrawler {
  // 1 a directory crawler; any other type a web crawler.
  int32_t type = 0;
  WString name;
  // The root folder of a directory crawler, the root URL of a web crawler.
  WString location;
  // Directory crawlers only.
  bool recursive = false;
  int32_t defaultLanguage = 0;
};

class CollectionSettingsHost {
 public:
  using TagPair = std::pair<WString, WString>;

  virtual ~CollectionSettingsHost() = default;

  // The names of the crawler table, in its order.
  virtual std::vector<WString> GetCrawlerNames() = 0;
  // Loads the crawler `name` from the collection folder and enters it in
  // the crawler table; raises what loading raises.
  virtual void LoadCrawler(const WString& name) = 0;
  // Enters `name` in the crawler table without a crawler (one that could
  // not be loaded).
  virtual void AddUnloadedCrawler(const WString& name) = 0;
  // Creates a crawler of the first release and enters it in the table.
  virtual void CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler) = 0;

  // A copy of the tag pairs, in order, taken under the tag lock.
  virtual std::vector<TagPair> GetTagPairs() = 0;
  // Appends a pair to the tag pairs and its tags to the start and end sets.
  virtual void AddTagPair(const WString& start, const WString& end) = 0;
};

}  // namespace Toveld
