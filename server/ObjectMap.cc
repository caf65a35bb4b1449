#include "server/ObjectMap.h"

namespace Toveld {

std::vector<ObjectMapEntry> g_objectMap;

}  // namespace Toveld
