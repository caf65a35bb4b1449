/*
 * Copies whole runs of UTF-16 units, with lengths counted in units: a character outside the basic
 * plane counts as 2.
 */
#include "runtime/java/JavaStrings.h"

#include <type_traits>

namespace Toveld {

// The pointer casts below reinterpret one unit type as the other, which needs equal width.
static_assert(sizeof(jchar) == sizeof(WChar) && std::is_unsigned_v<jchar>);

jstring WStringToJString(JNIEnv* env, WStringView text) {
  return env->NewString(reinterpret_cast<const jchar*>(text.data()), static_cast<jsize>(text.size()));
}

WString JStringToWString(JNIEnv* env, jstring text) {
  if (text == nullptr) return WString();
  WString units(static_cast<size_t>(env->GetStringLength(text)), u'\0');
  env->GetStringRegion(text, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
  return units;
}

}  // namespace Toveld
