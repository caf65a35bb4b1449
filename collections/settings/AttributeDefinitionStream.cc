/*
 * Stores an attribute definition in the current form and reads it back from a settings file of any
 * supported version, with the version checks deciding which fields are present.
 */
#include "collections/settings/AttributeDefinitionStream.h"

#include <string>

#include "runtime/Utf8.h"

namespace Toveld {

// The flags stand in another order than in the remote record written by the function of the same
// name, so the two forms are not interchangeable.
void WriteAttributeDefinition(OutputStream& out, const AttributeDefinition& definition) {
  out.WriteString(definition.name);
  out.WriteString(definition.searchName);
  out.WriteVInt(definition.returnedWithResults ? 1 : 0);
  out.WriteVInt(definition.searchable ? 1 : 0);
  out.WriteVInt(definition.sortable ? 1 : 0);
  out.WriteVInt(definition.tokenized ? 1 : 0);
  out.WriteVInt(static_cast<uint32_t>(definition.type));
  out.WriteVInt(static_cast<uint32_t>(definition.dimension));
  out.WriteVInt(definition.sortKey);
  out.WriteVInt(static_cast<uint32_t>(definition.owners.size()));
  for (const WString& owner : definition.owners) out.WriteString(owner);
}

Ref<AttributeDefinition> ReadAttributeDefinition(InputStream& in, int32_t version) {
  Ref<AttributeDefinition> definition = MakeRef<AttributeDefinition>();
  ReadVersionedText(in, definition->name, version);
  ReadVersionedText(in, definition->searchName, version);
  // The number is dropped, but it has to be consumed, or the four flags after it would be read one
  // place off.
  if (version < 15) in.ReadVInt();
  definition->returnedWithResults = in.ReadVInt() != 0;
  definition->searchable = in.ReadVInt() != 0;
  definition->sortable = in.ReadVInt() != 0;
  definition->tokenized = in.ReadVInt() != 0;
  definition->type = static_cast<int32_t>(in.ReadVInt());
  definition->dimension = static_cast<int32_t>(in.ReadVInt());
  // A file before version 6 leaves the key at the value a new definition starts with.
  if (version >= 6) definition->sortKey = static_cast<uint16_t>(in.ReadVInt());
  if (version >= 13) {
    const uint32_t owners = in.ReadCount(1);
    for (uint32_t i = 0; i < owners; ++i) in.ReadString(definition->owners.emplace_back());
  }
  return definition;
}

void ReadVersionedText(InputStream& in, WString& out, int32_t version) {
  if (version >= 4) {
    // The flag selects the legacy form: true for version 10, false for 11.
    ReadWideString(in, out, version < 11);
    return;
  }
  std::string bytes;
  in.ReadByteString(bytes);
  out = DecodeUtf8Strict(bytes);
}

}  // namespace Toveld
