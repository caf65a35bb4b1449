#include "collections/CollectionFolders.h"

#include "runtime/ErrorCodes.h"
#include "runtime/FileSystem.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

void CheckCollectionName(WStringView name) {
  if (!IsPlainFileName(name)) throw ServerRuntimeError(kErrorBadCollectionName, WString(name));
}

WString WithTrailingSeparator(WStringView path) {
  WString result(path);
  if (result.empty() || (result.back() != u'/' && result.back() != u'\\')) result += u'/';
  return result;
}

WString NewCollectionFolder(WStringView base, WStringView defaultPath, WStringView name) {
  WString folder = WithTrailingSeparator(base.empty() ? defaultPath : base);
  folder += name;
  return WithTrailingSeparator(folder);
}

}  // namespace Toveld
