// TempFolder: a fresh folder under the system's temporary folder ($TMPDIR or
// /tmp), removed with everything in it when the object goes.
#pragma once

#include <string>

#include "runtime/Text.h"

namespace Toveld {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path, without a trailing separator.
  const std::string& path() const { return path_; }
  WString WidePath() const { return WidenLatin1(path_); }
  // path() + "/" + name.
  std::string Child(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace Toveld
