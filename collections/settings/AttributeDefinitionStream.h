// AttributeDefinitionStream: the stored form of one attribute definition,
// as the collection settings file holds it.
//
// Written (the current form):
//   name                   String
//   search name            String
//   returned with results  VInt 0/1
//   searchable             VInt 0/1
//   sortable               VInt 0/1
//   tokenized              VInt 0/1
//   type                   VInt
//   dimension              VInt
//   sort key               VInt
//   owners                 VInt count, then a String each
// Read by the version of the file that holds it: the two names are byte
// strings (VInt byte count, UTF-8 bytes) before version 4, legacy wide
// strings (VInt unit count, units low byte first) from 4 to 10, Strings
// from 11; before version 15 one VInt follows the names and is skipped; the
// sort key is there from version 6, the owners from version 13. A boolean
// is true for any value but 0.
#pragma once

#include <cstdint>

#include "index/AttributeAndFieldManager.h"
#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"
#include "runtime/Ref.h"

namespace Toveld {

// The fewest bytes a stored definition of any version takes: two texts and
// six numbers of at least a byte each.
inline constexpr uint32_t kSmallestDefinitionBytes = 8;

void WriteAttributeDefinition(OutputStream& out, const AttributeDefinition& definition);
// Raises the stream's errors (15 for a definition cut short).
Ref<AttributeDefinition> ReadAttributeDefinition(InputStream& in, int32_t version);

// A text of a settings file of `version` kept in the oldest forms: a byte
// string before version 4, a legacy wide string before 11, a String after.
void ReadVersionedText(InputStream& in, WString& out, int32_t version);

}  // namespace Toveld
