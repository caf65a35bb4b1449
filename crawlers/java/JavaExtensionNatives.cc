/*
 * Gathers the four native tables in one static record, which outlives the call because only its
 * address is handed over.
 */
#include "crawlers/java/JavaExtensionNatives.h"

#include "runtime/java/JavaExtensionApi.h"

namespace Toveld {

void InstallJavaExtensionNatives() {
  static const JavaExtensionNatives natives{ToveldNativeTable(), CustomCrawlerNativeTable(),
                                            DocumentBaseNativeTable(), DocumentNativeTable()};
  SetJavaExtensionNatives(&natives);
}

}  // namespace Toveld
