/*
 * Chooses the COM class for a core crawler by its type number. The number must match the crawler's
 * real kind, since the chosen class casts to that kind unchecked.
 */
#include "server/com/CrawlerObjects.h"

#include "crawlers/interfaces/ICrawler.h"
#include "platform/com/ComObject.h"
#include "server/com/DatabaseCrawlerObject.h"
#include "server/com/DirCrawlerObject.h"
#include "server/com/JavaCrawlerObject.h"
#include "server/com/WebCrawlerObject.h"

namespace Toveld {

HRESULT CreateCrawlerObject(const Ref<ICrawler>& crawler, ToveldLib::ICrawler** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Create fills a void*. That fits because the objects' first interface derives from ICrawler by
  // single inheritance.
  void** face = reinterpret_cast<void**>(out);
  switch (crawler->GetType()) {
    case 0:
      return ComObjectOf<WebCrawlerObject>::Create(IID_ICrawler, face, crawler);
    case 1:
      return ComObjectOf<DirCrawlerObject>::Create(IID_ICrawler, face, crawler);
    case 2:
      return ComObjectOf<DatabaseCrawlerObject>::Create(IID_ICrawler, face, crawler);
    default:
      return ComObjectOf<JavaCrawlerObject>::Create(IID_ICrawler, face, crawler);
  }
}

}  // namespace Toveld
