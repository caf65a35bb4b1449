/*
 * Looks up the word itself first and its synonyms only until one has documents, so a present word
 * costs a single lookup.
 */
#include "search/rank/WordPresence.h"

namespace Toveld {

WordPresence FindWordPresence(IndexReader& reader, const FieldRecord& word) {
  WordPresence presence;
  presence.documentFrequency = reader.GetDocFreq(word.word);
  presence.present = presence.documentFrequency > 0;
  for (size_t i = 0; !presence.present && i < word.synonyms.size(); ++i) {
    presence.present = reader.GetDocFreq(word.synonyms[i]) > 0;
  }
  return presence;
}

}  // namespace Toveld
