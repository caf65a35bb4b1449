// CategorizationModelFile: the stored categorization model, "en_model.dat"
// in the collection's folder (the same name whatever the language).
//
// Format, in the stream encodings of InputStream.h:
//   VInt format (0), VInt count,
//   count x { String word, 8 bytes weight: IEEE 754 double, least
//             significant byte first }
//
// The file is replaced whole: written as "en_model.tmp", synced, and
// renamed over the old model, the folder synced, so a crash leaves the old
// model or the new one, never a cut file. Reading bounds the count by the
// file's length before it takes any entry.
//
// Functions of their arguments; the caller serialises access to one
// collection's model and map.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr WStringView kCategorizationModelFile = u"en_model.dat";
inline constexpr WStringView kCategorizationModelTempFile = u"en_model.tmp";

// A model word and its weight.
using ModelEntry = std::pair<WString, double>;
// The collection's categorization words by text.
using CategorizationWordMap = std::unordered_map<WString, double>;

// Replaces the model of `folder` by `entries`, in their order. Raises 14
// when the file cannot be written or put in place (the old model stays
// then, and the temporary is removed).
void WriteCategorizationModel(Directory& folder, const std::vector<ModelEntry>& entries);

// Stores every entry of the model of `folder` in `map` (a word already
// there takes the file's weight); false, leaving `map` as it was, when the
// folder has no model. Raises 15 (the file's name) when the file is
// shorter than its count says, before storing anything.
bool ReadCategorizationModel(Directory& folder, CategorizationWordMap& map);

}  // namespace Toveld
