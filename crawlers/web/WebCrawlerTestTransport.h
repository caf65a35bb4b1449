// WebCrawlerTestTransport: the process-wide transport that tests install
// for web crawlers whose root begins with "__ToveldTest://" (any case). A
// crawler takes it when it is loaded and does not own it; a crawler that
// found none installed does not crawl.
//
// Thread-safety: any thread; the installer keeps the transport alive for as
// long as crawlers may use it.
#pragma once

#include <string_view>

#include "crawlers/web/WebCrawlerTransport.h"

namespace Toveld {

inline constexpr std::string_view kTestTransportScheme = "__ToveldTest://";

// Installs `transport` (null removes it).
void SetWebCrawlerTestTransport(WebCrawlerTransport* transport);
WebCrawlerTransport* GetWebCrawlerTestTransport();

// Whether `rootUrl` selects the test transport.
bool SelectsTestTransport(std::string_view rootUrl);

}  // namespace Toveld
