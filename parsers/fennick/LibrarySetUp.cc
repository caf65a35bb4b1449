#include "parsers/fennick/LibrarySetUp.h"

#include "parsers/fennick/IFilterLibrary.h"
#include "parsers/fennick/KeyViewLibrary.h"
#include "parsers/fennick/ModuleFolder.h"

namespace Toveld {

void SetUpLibrary() {
  const std::string folder = ModuleFolderOf(reinterpret_cast<const void*>(&SetUpLibrary));
  IFilterLibrary::Instance().Load(folder);
  KeyViewLibrary::Instance().LoadKeyViewFilter(folder);
}

void TearDownLibrary() {
  IFilterLibrary::Instance().Unload();
  KeyViewLibrary::Instance().UnloadKeyViewFilter();
}

}  // namespace Toveld
