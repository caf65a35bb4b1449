/*
 * Deletes a crawler's state files by appending each of four suffixes to the crawler's name.
 */
#include "crawlers/web/CrawlStateFiles.h"

namespace Toveld {

void DeleteCrawlFiles(Ref<Directory> directory, const WString& name) {
  for (WStringView suffix : {kCrawlRecordsSuffix, kCrawlIndexSuffix, WStringView(u".dup"), WStringView(u".dup.idx")}) {
    directory->DeleteFile(name + WString(suffix));
  }
}

}  // namespace Toveld
