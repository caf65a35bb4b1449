// IJavaCrawler: a crawler whose crawling is done by a Java class of a type
// declared in crawlers.xml: ICrawler's operations, then its own, in this
// order. JavaCrawlerSettings extends CrawlerSettings with the type id, the
// jar and the class; the Java crawler defines it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "crawlers/interfaces/ICrawler.h"
#include "crawlers/interfaces/JavaCrawlerParameterInfo.h"
#include "runtime/Text.h"

namespace Toveld {

struct JavaCrawlerSettings;

class IJavaCrawler : public ICrawler {
 public:
  using ParameterValue = std::pair<WString, WString>;  // name, value

  // Takes the settings of a new Java crawler and makes its Java object.
  // Raises 43 ("InitializeJavaCrawler") for a null record.
  virtual void InitializeJavaCrawler(const JavaCrawlerSettings* settings) = 0;
  // Replaces `parameters` by the Java object's parameters, in its order;
  // empty without a Java object.
  virtual void GetParameterInfo(std::vector<JavaCrawlerParameterInfo>& parameters) = 0;
  // Hands the pairs to the Java object, in list order; saves nothing.
  virtual void SetParameterValues(const std::vector<ParameterValue>& values) = 0;
  // Copies the 9 statistics (kJavaCrawlStatistics) into `statistics`,
  // which has room for them. Raises 43 ("GetCrawlStats (Java Crawler)")
  // for a null pointer.
  virtual void GetCrawlStats(int32_t* statistics) = 0;
  // Saves the crawler, makes its Java object anew and restores it from
  // its ".crawler" file. Waits for a running crawl to end.
  virtual void ReinitializeCrawler() = 0;
};

}  // namespace Toveld
