// AttributeRegistryHost: what an attribute registry asks of the collection
// that holds it.
//
// The registry calls these only after it has released its own locks, so
// the host may take its settings lock (SaveSettings only) and then the
// registry's locks again (to copy the tables into the settings file).
#pragma once

#include "runtime/Log.h"

namespace Toveld {

class AttributeRegistryHost {
 public:
  virtual ~AttributeRegistryHost() = default;

  // Writes the collection's settings, the registry's tables among them.
  // Raises what writing raises; the registry's change stays made.
  virtual void SaveSettings() = 0;
  // Writes the settings file when the registry has value changes it does
  // not hold yet (CollectionSettingsFile::SaveValues), taking none of the
  // collection's locks but the settings file's writer lock: the index asks
  // for it holding its partition locks, while a purge may hold the
  // settings lock waiting for the index. Writes nothing before the settings
  // were first read or written, or while they are read. Raises what writing
  // raises.
  virtual void SaveInternedValues() = 0;
  // Makes the collection's index drop the readers it keeps, which hold the
  // definitions as they were (runs as one use of the collection).
  virtual void ReleaseIndexReaders() = 0;
  // The collection's log.
  virtual LogSink* GetLogSink() = 0;
};

}  // namespace Toveld
