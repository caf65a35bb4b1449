// TextParser: plain text: a document whose text is the whole input
// converted from its character set to UTF-16, with no markup handling. The
// set is the one given, unless the text reads as UTF-8
// (CharsetOfUndeclaredText). A file parse also titles the document with
// the file's name ("__title").
//
// No document when the character set has no converter (logged at level 2:
// "Couldn't initialze converter for %s"), and, without a message, when a
// file is missing, unreadable, empty or too large for one buffer. A byte
// that starts no character of the set is U+FFFD (CharsetConverter), and the
// text goes on after it. The HTML outputs (flags,
// base URL, links) are neither read nor written.
//
// Thread-safety: one object per parse.
#pragma once

#include "parsers/ParserContract.h"

namespace Toveld {

class TextParser final : public InterfaceImpl<IDocumentParser> {
 public:
  TextParser() = default;

  IDocument* Parse(const char* data, int length, int charset, bool* index, bool* follow, IString* baseUrl,
                   IStringArray* links) override;
  IDocument* ParseFile(const WChar* path, int charset, bool* index, bool* follow, IString* baseUrl,
                       IStringArray* links) override;
  bool CanParseBuffer() override { return true; }

 private:
  ~TextParser() override = default;
};

}  // namespace Toveld
