/*
 * Passes the parser host's comment questions to the crawler's markers; a negative length is
 * answered false first, because cast to size_t it would become a huge one.
 */
#include "crawlers/base/CrawlerHtmlParserControl.h"

#include <cstddef>

namespace Toveld {

void CrawlerHtmlParserControl::GetInterface(const InterfaceIdentifier& id, void** object) {
  *object = id == IID_IHtmlParserControl ? static_cast<IHtmlParserControl*>(this) : nullptr;
}

bool CrawlerHtmlParserControl::IsStartComment(const WChar* text, int length) {
  return length >= 0 && markers_.IsStartMarker(text, static_cast<size_t>(length));
}

bool CrawlerHtmlParserControl::IsEndComment(const WChar* text, int length) {
  return length >= 0 && markers_.IsEndMarker(text, static_cast<size_t>(length));
}

}  // namespace Toveld
