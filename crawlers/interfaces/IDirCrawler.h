// IDirCrawler: a crawler of a file-system tree (or its proxy on another
// server): ICrawler's operations, then its own, in this order.
// DirCrawlerSettings extends CrawlerSettings with the root folder and the
// recursion flag; the directory crawler defines it.
#pragma once

#include <cstdint>

#include "crawlers/interfaces/ICrawler.h"
#include "runtime/Text.h"

namespace Toveld {

struct DirCrawlerSettings;

class IDirCrawler : public ICrawler {
 public:
  // Takes the settings of a new directory crawler. Raises 43
  // ("InitializeDirCrawler") for a null record.
  virtual void InitializeDirCrawler(const DirCrawlerSettings* settings) = 0;
  virtual WString GetRootDirectory() = 0;
  // What replaces the root folder in the URLs of results.
  virtual WString GetVirtualMapping() = 0;
  virtual bool IsRecursive() = 0;
  virtual void SetVirtualMapping(const WString& mapping) = 0;
  virtual void SetRootDirectory(const WString& folder) = 0;
  virtual void SetRecursive(bool recursive) = 0;
  // Copies the 12 statistics into `statistics`, which has room for them.
  // Raises 43 ("GetCrawlStats (Directory Crawler)") for a null pointer.
  virtual void GetCrawlStats(int32_t* statistics) = 0;
};

}  // namespace Toveld
