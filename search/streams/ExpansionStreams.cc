/*
 * Opens one postings stream for a query word, or an or-stream over the word and its expansions, at
 * document or position level. The same filter goes to every stream opened, so the merged result is
 * restricted just as a single one is.
 */
#include "search/streams/ExpansionStreams.h"

#include "search/streams/WordFreqORStream.h"
#include "search/streams/WordPosORStream.h"

namespace Toveld {

Ref<WordFreqStreamReader> MakeWordFreqStream(const WString& word,
                                             std::span<const WString> expansions,
                                             IPostingsSource& reader,
                                             const Ref<ISearchDocumentFilter>& filter) {
  if (expansions.empty()) return reader.GetWordFreqStream(word, filter);
  Ref<WordFreqORStream> any = MakeRef<WordFreqORStream>();
  any->AddStream(reader.GetWordFreqStream(word, filter));
  for (const WString& expansion : expansions) any->AddStream(reader.GetWordFreqStream(expansion, filter));
  // Runs after the last AddStream, so that the first document is chosen among all the streams,
  // expansions included.
  any->Next();
  return any;
}

Ref<WordPosStreamReader> MakeWordPosStream(const WString& word,
                                           std::span<const WString> expansions,
                                           IPostingsSource& reader,
                                           const Ref<ISearchDocumentFilter>& filter) {
  // With nothing to merge, the reader's stream is returned directly, without an or-stream around
  // it or a Next.
  if (expansions.empty()) return reader.GetWordPosStream(word, filter);
  Ref<WordPosORStream> any = MakeRef<WordPosORStream>();
  any->AddStream(reader.GetWordPosStream(word, filter));
  for (const WString& expansion : expansions) any->AddStream(reader.GetWordPosStream(expansion, filter));
  any->Next();
  return any;
}

}  // namespace Toveld
