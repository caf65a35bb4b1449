/*
 * Resolves the filter library's entry points and publishes them as atomic pointers, which parsing
 * threads read and test for null.
 */
#include "parsers/fennick/IFilterLibrary.h"

#include "parsers/fennick/HostFunctions.h"

namespace Toveld {

void IFilterLibrary::Load(const std::string& folder) {
  if (library_.IsLoaded()) return;
  if (!library_.Load(folder, u"query.dll")) {
    HostGeneralLog("IFilter DLL load faild (%S)", library_.Error());
    return;
  }
  HostGeneralLog("IFilter DLL loaded");
  const auto bind = reinterpret_cast<BindIFilterFromStorageFunction>(library_.Find(kBindIFilterFromStorageExport));
  // A missing entry point is logged but does not fail the load, since a parser can work with
  // either of the two.
  if (bind == nullptr) HostGeneralLog("BindIFilterFromStorage not found");
  const auto load = reinterpret_cast<LoadIFilterFunction>(library_.Find(kLoadIFilterExport));
  if (load == nullptr) HostGeneralLog("LoadIFilter not found");
  bindIFilterFromStorage_.store(bind);
  loadIFilter_.store(load);
  stgOpenStorage_.store(reinterpret_cast<StgOpenStorageFunction>(library_.Find(kStgOpenStorageExport)));
}

// The pointers are cleared before the library goes, so a later reader finds null and not an
// address in unloaded code.
void IFilterLibrary::Unload() {
  loadIFilter_.store(nullptr);
  bindIFilterFromStorage_.store(nullptr);
  stgOpenStorage_.store(nullptr);
  library_.Unload();
}

}  // namespace Toveld
