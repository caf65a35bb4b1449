/*
 * Brings up the services that collections share and takes them down again. The teardown hangs on
 * one flag, whether the pool's workers ended in time, which decides if the language table is
 * freed.
 */
#include "collections/CollectionServices.h"

#include <xercesc/util/XMLException.hpp>

#include "collections/filters/SearchFilters.h"
#include "platform/sync/WaitTimeout.h"
#include "runtime/ErrorMessagesFile.h"
#include "runtime/Log.h"

namespace Toveld {

CollectionServices::CollectionServices(Directory& bin, const WString& binPath) {
  try {
    xml_.emplace();
  } catch (const xercesc::XMLException& e) {
    // A constructor that throws leaves xml_ empty, so no XML scope is ended at destruction.
    OutputToGeneralLog("Error during Xerces-c Initialization. Exception message: %ls", e.getMessage());
  }
  LoadErrorMessages(bin);
  languages_ = std::make_unique<LanguageProcessorTable>(binPath);
  pool_ = std::make_unique<SharedThreadPool>(0, 2, 8, 2, 10000, 100);
  pool_->Start();
  previousFilterSource_ = SetSearchFilterSource(&SearchFilters::Instance());
}

CollectionServices::~CollectionServices() {
  pool_->WaitIdle(kInfinite);
  pool_->Stop();
  // Asked before the reset, since the answer goes with the pool.
  const bool stopped = pool_->WaitStopped(kStopWaitMs);
  pool_.reset();
  SetSearchFilterSource(previousFilterSource_);
  // A worker still running may still tokenize: its table stays.
  if (!stopped) static_cast<void>(languages_.release());
}

}  // namespace Toveld
