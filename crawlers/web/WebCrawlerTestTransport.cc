/*
 * Holds a borrowed transport in one atomic pointer, so threads can swap and read it without a
 * mutex, and matches root URLs against the test scheme.
 */
#include "crawlers/web/WebCrawlerTestTransport.h"

#include <atomic>

#include "runtime/Text.h"

namespace Toveld {
namespace {

std::atomic<WebCrawlerTransport*> testTransport{nullptr};

}  // namespace

void SetWebCrawlerTestTransport(WebCrawlerTransport* transport) { testTransport.store(transport); }

WebCrawlerTransport* GetWebCrawlerTestTransport() { return testTransport.load(); }

bool SelectsTestTransport(std::string_view rootUrl) {
  // A shorter root cannot match, and the loop would index past its end.
  if (rootUrl.size() < kTestTransportScheme.size()) return false;
  for (size_t i = 0; i < kTestTransportScheme.size(); ++i) {
    if (AsciiToLower(rootUrl[i]) != AsciiToLower(kTestTransportScheme[i])) return false;
  }
  return true;
}

}  // namespace Toveld
