// LanguageNameTable: the names of the languages the server indexes, by
// language number.
#pragma once

#include <array>

#include "runtime/Text.h"

namespace Toveld {

inline constexpr std::array<WStringView, 8> kLanguageNameTable = {
    u"English", u"French", u"Italian", u"German", u"Spanish", u"Chinese", u"Japanese", u"Korean",
};

}  // namespace Toveld
