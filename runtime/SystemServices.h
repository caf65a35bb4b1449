// SystemServices: the one way the index reaches the file system's folders,
// their free space and the clock, so that a test can put its own folders,
// disk and time in their place. The index's settings carry it
// (IndexSettings.h).
//
// The defaults open folders of the file system and read the system clock; a
// replacement overrides what it needs. Every method may be called from any
// thread at once.
#pragma once

#include <cstdint>

#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class SystemServices {
 public:
  virtual ~SystemServices() = default;

  // Opens the existing folder `path`. By default a folder of the file
  // system, raising as MakeFSDirectory(path, false) does (20 for a path
  // that is not a folder).
  virtual Ref<Directory> OpenDirectory(const WString& path);
  // The current time in seconds since 1970, signed 32 bits as the index
  // stores times. By default the system clock.
  virtual int32_t Now();
  // The bytes an unprivileged writer may still put on the file system that
  // holds the folder `path`; 0 when that cannot be told. By default what
  // the file system reports.
  virtual uint64_t FreeBytes(const WString& path);

  // The file system and the system clock; lives as long as the process.
  static SystemServices& Default();
};

}  // namespace Toveld
