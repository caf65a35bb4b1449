/*
 * Defines the single process-wide record, with its members initially null.
 */
#include "runtime/java/JavaCoreClasses.h"

namespace Toveld {

JavaCoreClasses g_javaCoreClasses;

}  // namespace Toveld
