// DocumentEncoding: how Fennick's parsers read a document's bytes: in which
// character set, from which byte on, and whether the document's own
// declarations may still change the set.
//
// The set is decided in the order browsers decide it:
// 1. a byte-order mark (UTF-8, UTF-16LE or UTF-16BE) at the start: the
//    strongest declaration; the mark itself is no text;
// 2. the set the caller passed with kCharsetDeclared (a transport's
//    declaration, such as an HTTP header's charset);
// 3. a document that declares nothing: UTF-16 without a mark when its
//    first bytes hold NULs in every other place, as text of mostly Latin
//    letters in UTF-16 does; UTF-8 when its bytes are well-formed UTF-8
//    holding at least one multi-byte sequence (text in a single-byte set
//    almost never is, once it holds a byte above 0x7F); otherwise the set
//    the caller passed as a default (a crawler's configured one). Only
//    here may the document's own declaration ("meta" in HTML) still
//    change the set.
//
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace Toveld {

struct DocumentEncoding {
  // A number of CharsetTable, or of a web-only set (CharsetLabels.h) that
  // the caller declared; -1 for a number of the caller that names no set.
  // Never with kCharsetDeclared.
  int charset = 0;
  // The bytes of a byte-order mark before the text.
  size_t textStart = 0;
  // Decided by a byte-order mark, by the caller's declaration or as UTF-16:
  // no declaration inside the document changes it.
  bool settled = false;
};

// How the document `bytes` reads, `charset` being the caller's number
// (with kCharsetDeclared when the transport declared it).
DocumentEncoding EncodingOfDocument(std::string_view bytes, int charset);

// Whether `charset` (a number of CharsetTable) is a set of 16 or 32 bits a
// unit (UCS-2, UCS-4, UTF-16), in which ASCII's bytes are not themselves.
bool IsWideCharset(int charset);

}  // namespace Toveld
