// EditDistanceCosts: the weights of the four edits that an edit-distance term
// enumeration charges when it compares an index word with a query word.
#pragma once

#include <cstdint>

namespace Toveld {

struct EditDistanceCosts {
  // A unit of the query word that the index word lacks.
  int32_t deletion = 1;
  // Two neighbouring units swapped.
  int32_t transposition = 1;
  // One unit replaced by another.
  int32_t substitution = 1;
  // A unit of the index word that the query word lacks.
  int32_t insertion = 1;
};

}  // namespace Toveld
