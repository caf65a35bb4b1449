// DurableFile: replacing a whole small file so that a crash leaves the old
// or the new one, never a mix: a temporary beside it (mkstemp) is written,
// given its mode and synced, renamed over the file, and the folder synced.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace Toveld {

// False when a step fails: the old file then stays (or, when only the
// folder sync failed, the new one may be in place) and no temporary is left.
bool WriteFileDurably(const std::string& path, std::string_view bytes, mode_t mode);

}  // namespace Toveld
