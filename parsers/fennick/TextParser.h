// TextParser: plain text: a document whose text is the whole input
// converted from its character set to UTF-16, with no markup handling. The
// set is the one DocumentEncoding finds (a byte-order mark, the caller's
// declaration, UTF-16 or UTF-8 found in the bytes, else the caller's
// default); a byte-order mark is no text, and a NUL is a space. A file
// parse also titles the document with the file's name ("__title"; of a
// descriptor's path, the name of the file the descriptor is open on).
//
// Of a file or buffer larger than kDocumentBytesBound only the first that
// many bytes are read (logged at level 1). No document when the character
// set has no converter (logged at level 2: "Couldn't initialze converter
// for %s"), and, without a message, when a file is missing, unreadable or
// empty. A byte that starts no character of the set is U+FFFD
// (CharsetConverter), and the text goes on after it. Bytes that hold text
// but give none are logged at level 2 (TextlessDocument), with the file's
// path, or the page's URL that a caller passes in as the base URL. The
// HTML outputs (flags, base URL, links) are not written.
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
