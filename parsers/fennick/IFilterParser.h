// IFilterParser: the text and summary properties of any file for which
// the system's filter library (IFilterLibrary) has a filter.
//
// A file parse opens the file as a structured storage when it is one and
// binds the storage's filter, otherwise loads the filter for the path; it
// gathers the text chunks (line feeds and carriage returns each become
// U+2029, U+2010 becomes '-') and a title from the summary title's value
// chunk, then, for a storage, the summary properties 2 to 9 as attributes
// ("title", "subject", "author", "keywords", "comments", "template",
// "lastsavedby", "revisionnumber"; the title also titles the document).
// A document whose title stays blank is titled with its path ("__title").
// A filter that ends normally always gives a document, its text perhaps
// empty.
//
// No document (messages through the parsing thread's log sink, level 2):
// "Couldn't open %ls using IFilter's\n" when no filter can be had, "Couldn't
// open %ls using IFilter (init failed 0x%x)", and "Error parsing %ls return
// code=0x%x" for a chunk result other than the ends of text, embeddings and
// links it passes over. Without the library's filter entry points, no
// document and no message. Buffers are never parsed (CanParseBuffer is
// false): the host passes them as temporary files.
//
// Thread-safety: one object per parse; it initialises no COM apartment.
#pragma once

#include <utility>
#include <vector>

#include "parsers/ParserContract.h"
#include "platform/filtering/Filter.h"
#include "platform/filtering/Storage.h"

namespace Toveld {

class IFilterParser final : public InterfaceImpl<IDocumentParser> {
 public:
  IFilterParser() = default;

  // Always null.
  IDocument* Parse(const char* data, int length, int charset, bool* index, bool* follow, IString* baseUrl,
                   IStringArray* links) override;
  // Only `path` is used.
  IDocument* ParseFile(const WChar* path, int charset, bool* index, bool* follow, IString* baseUrl,
                       IStringArray* links) override;
  bool CanParseBuffer() override { return false; }

 private:
  ~IFilterParser() override = default;

  // Appends the text of every chunk to `text` and takes the title from the
  // summary title's value chunk. False, after logging, on a chunk error.
  static bool ReadChunks(IFilter& filter, const WChar* path, WString& text, WString& title);
  // The summary properties of `storage` into summaryPairs_; the title
  // property also into `title`.
  void ReadSummary(IStorage& storage, WString& title);

  std::vector<std::pair<WString, WString>> summaryPairs_;
};

}  // namespace Toveld
