/*
 * Checks the names and folder paths given for collections, compares folders and builds the path of
 * a new collection's folder. The checks return nothing and raise an error on refusal, so a caller
 * that gets past one holds an accepted value. No folder is created here and no state is kept.
 */
#include "collections/CollectionFolders.h"

#include <filesystem>
#include <system_error>

#include "runtime/ClientText.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FileSystem.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

// The folder as one comparable system path.
std::filesystem::path ComparableFolder(WStringView folder) {
  while (folder.size() > 1 && (folder.back() == u'/' || folder.back() == u'\\')) folder.remove_suffix(1);
  std::error_code error;
  std::filesystem::path path = std::filesystem::weakly_canonical(NativePath(folder), error);
  // The fallback works on the text alone, so links are not followed when the system reports an
  // error.
  if (error) path = std::filesystem::path(NativePath(folder)).lexically_normal();
  // A path such as "/data/x/." can normalise to "/data/x/", which would differ from "/data/x"; the
  // root keeps its slash.
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
  return path;
}

void CheckClientFolder(WStringView path, WStringView what) {
  RequireNoControlCharacter(path, what);
  if (!IsAbsolutePath(path)) throw ServerRuntimeError(kErrorRelativePath, what, WString(path));
}

}  // namespace

void CheckCollectionName(WStringView name) {
  if (!IsPlainFileName(name) || HasUnpairedSurrogate(name)) {
    throw ServerRuntimeError(kErrorBadCollectionName, WString(name));
  }
}

void CheckListedCollectionName(WStringView name) {
  if (!IsPlainFileName(name)) throw ServerRuntimeError(kErrorBadCollectionName, WString(name));
}

void CheckCollectionFolder(WStringView path) { CheckClientFolder(path, u"collection folder"); }

void CheckPartitionFolder(WStringView path) { CheckClientFolder(path, u"partition folder"); }

bool IsSameFolder(WStringView a, WStringView b) { return ComparableFolder(a) == ComparableFolder(b); }

WString WithTrailingSeparator(WStringView path) {
  WString result(path);
  // An empty path becomes "/".
  if (result.empty() || (result.back() != u'/' && result.back() != u'\\')) result += u'/';
  return result;
}

// Base "/data" and name "news" give "/data/news/". The name is appended as it stands, so it must
// have passed CheckCollectionName before.
WString NewCollectionFolder(WStringView base, WStringView defaultPath, WStringView name) {
  WString folder = WithTrailingSeparator(base.empty() ? defaultPath : base);
  folder += name;
  return WithTrailingSeparator(folder);
}

}  // namespace Toveld
