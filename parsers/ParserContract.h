// ParserContract: everything the server and a parser plug-in library agree
// on, and nothing else: the parser, control, string and sink interfaces in
// slot order, the host callback table, the interface identifier of the HTML
// control, the character-set numbers and the exports' signatures. Both sides
// include this header; neither links the other.
//
// Life of a library, as the host drives it: load; `ToveldInitializeDLL`
// with the host callback table; `InitializeDLL` when exported; the factory
// named by parsers.xml once per parse; `UnloadDLL` when exported before each
// release. A library that serves several MIME types is loaded, initialised
// and unloaded once per MIME type, so its exports must tolerate repeated
// calls.
//
// Ownership across the boundary:
// - a parser object belongs to the host from the factory's return; the host
//   makes one parse call and releases it;
// - a returned document belongs to the caller of the parse; one handed to
//   `IAddDocument::DocumentParsed` belongs to the sink; null means "no
//   document";
// - controls, strings, string lists, sinks and texts passed into a call are
//   the caller's and valid only during that call; the `IHtmlParserControl`
//   face is never released;
// - nothing is freed by the side that did not allocate it, except through
//   `Release`.
//
// Thread-safety: a parser object is used by one thread; many parses run at
// once. The host calls the three life-cycle exports only while it holds its
// registry lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "index/DocumentInterfaces.h"
#include "parsers/CharsetLabels.h"
#include "runtime/Format.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class IString;
class IStringArray;
class IParserControl;
class IAddDocument;

// A parser whose buffer and file parses take the outputs of an HTML parse
// directly: index and follow flags (the caller's booleans), the base URL and
// the links (null for what the caller does not collect).
class IDocumentParser : public Interface {
 public:
  virtual IDocument* Parse(const char* data, int length, int charset, bool* index, bool* follow, IString* baseUrl,
                           IStringArray* links) = 0;
  // `path`: zero-terminated.
  virtual IDocument* ParseFile(const WChar* path, int charset, bool* index, bool* follow, IString* baseUrl,
                               IStringArray* links) = 0;
  // True when Parse works on a memory buffer; otherwise the host writes a
  // buffer to a temporary file and calls ParseFile.
  virtual bool CanParseBuffer() = 0;
};

// A parser that reports through a control instead of output arguments.
class IDocumentParser2 : public Interface {
 public:
  virtual IDocument* Parse(const char* data, int length, int charset, IParserControl* control) = 0;
  virtual IDocument* ParseFile(const WChar* path, int charset, IParserControl* control) = 0;
  virtual bool CanParseBuffer() = 0;
};

// A parser that may make several documents of one file and hands each to
// the sink. The host calls only Release and ParseFile.
class ICompoundDocumentParser : public Interface {
 public:
  virtual void Parse(const char* data, int length, int charset, int language, IParserControl* control,
                     IAddDocument* sink) = 0;
  virtual void ParseFile(const WChar* path, int charset, int language, IParserControl* control,
                         IAddDocument* sink) = 0;
  virtual bool CanParseBuffer() = 0;
};

// A 16-byte interface identifier (a GUID).
struct InterfaceIdentifier {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];

  friend bool operator==(const InterfaceIdentifier&, const InterfaceIdentifier&) = default;
};

// {7C3E5A91-2F4D-4B8E-9A61-D05C3B27E814}
inline constexpr InterfaceIdentifier IID_IHtmlParserControl = {
    0x7C3E5A91, 0x2F4D, 0x4B8E, {0x9A, 0x61, 0xD0, 0x5C, 0x3B, 0x27, 0xE8, 0x14}};

class IParserControl : public Interface {
 public:
  // Stores the object's face for `id` in `*object`: its IHtmlParserControl
  // for IID_IHtmlParserControl, null for any other identifier.
  virtual void GetInterface(const InterfaceIdentifier& id, void** object) = 0;
  // False when the caller wants the parse abandoned.
  virtual bool ShouldContinue() = 0;
};

// The HTML face of a control: no Release, no destructor; it lives as long
// as the IParserControl that handed it out.
class IHtmlParserControl {
 public:
  virtual void SetFollow(bool follow) = 0;
  virtual void SetIndex(bool index) = 0;
  virtual bool WantsBaseUrl() = 0;
  virtual void SetBaseUrl(const char* url) = 0;
  virtual bool WantsLinks() = 0;
  virtual void AddLink(const char* url) = 0;
  // `text`: `length` units, the comment's text.
  virtual bool IsStartComment(const WChar* text, int length) = 0;
  virtual bool IsEndComment(const WChar* text, int length) = 0;
  virtual bool UsesCommentControl() = 0;

 protected:
  ~IHtmlParserControl() = default;
};

// The caller's 8-bit string, for a parse call's base URL.
class IString : public Interface {
 public:
  // Replaces the value with a copy of `text`.
  virtual void Assign(const char* text) = 0;
  // Zero-terminated; valid until the next Assign.
  virtual const char* GetValue() = 0;
};

// The caller's list of 8-bit strings, for a parse call's links.
class IStringArray : public Interface {
 public:
  // Appends a copy of `text`.
  virtual void Add(const char* text) = 0;
  // REQUIRES: 0 <= index < GetCount(). Zero-terminated.
  virtual const char* GetAt(int index) = 0;
  virtual int GetCount() = 0;
};

// Receives the document of a parse (null: none); the document then belongs
// to the sink. Called on the parsing thread before the parse call returns.
class IAddDocument {
 public:
  virtual void DocumentParsed(IDocument* document) = 0;

 protected:
  ~IAddDocument() = default;
};

// The host's functions, handed to `ToveldInitializeDLL` in this order. The
// table is valid only during that call; a library copies what it needs.
//
// Log entries take a printf format (wide texts as "%ls") with its arguments
// captured on the library's side (CaptureFormatArgs of runtime/Format.h),
// so that a format and arguments that do not match can never make either
// side read memory it was not given.
extern "C" {
// A new empty text document; null when memory runs out.
using CreateDocumentFunction = IDocument* (*)();
// A new empty word-list document; null when memory runs out.
using CreateDocument2Function = IDocument2* (*)();
// One line through the calling thread's log sink at `level`; dropped when
// the thread has none.
using OutputToLogFunction = void (*)(int level, const char* format, const FormatArg* args, size_t count);
// One line in the general log.
using OutputToGeneralLogFunction = void (*)(const char* format, const FormatArg* args, size_t count);
// The server's temporary folder, zero-terminated, ending with '/'.
using GetTempDirectoryFunction = const WChar* (*)();
// The file at the UTF-8 `path` parsed by the host's "text/html" parser;
// null when it gives no document.
using ParseHtmlFileFunction = IDocument* (*)(int charset, const char* path, int language);
}

struct HostCallbacks {
  CreateDocumentFunction CreateDocument;
  CreateDocument2Function CreateDocument2;
  OutputToLogFunction OutputToLog;
  OutputToGeneralLogFunction OutputToGeneralLog;
  GetTempDirectoryFunction GetTempDirectory;
  ParseHtmlFileFunction ParseHtmlFile;
};

// The exports of a parser library, looked up by these names.
extern "C" {
// Required; called once after every load, before anything else.
using ToveldInitializeDLLFunction = void (*)(const HostCallbacks* callbacks);
// Optional; called right after ToveldInitializeDLL.
using InitializeDLLFunction = void (*)();
// Optional; called before every release of the library.
using UnloadDLLFunction = void (*)();
// Named by parsers.xml; returns a new IDocumentParser, IDocumentParser2 or
// ICompoundDocumentParser as parsers.xml declares, null when memory runs
// out. The object is converted to that interface before it becomes a
// void*, so that the host's cast back finds that face of it.
using ParserFactoryFunction = void* (*)();
}
inline constexpr char kToveldInitializeDLLExport[] = "ToveldInitializeDLL";
inline constexpr char kInitializeDLLExport[] = "InitializeDLL";
inline constexpr char kUnloadDLLExport[] = "UnloadDLL";

// The attributes that the crawlers and the index set on a document, and
// the title its parser gives it: a document's own content (an HTML page's
// <meta name>) never sets them, so that a page can neither name itself as
// another document nor change what the crawl records of it. `name` as the
// document stores it, lower-cased.
inline bool IsSetOnlyByTheCrawl(WStringView name) {
  constexpr WStringView kNames[] = {u"__url",      u"__raw_url",  u"__uri",  u"__crawler",
                                    u"__modified", u"__inserted", u"__title"};
  for (const WStringView reserved : kNames) {
    if (name == reserved) return true;
  }
  return false;
}

// The most bytes of one document that a crawl gives the index: the text
// and HTML parsers read at most this many bytes of a file or a buffer, and
// the web crawler takes at most this many of a page's body. Of a larger
// document the first this many are indexed, and the log says so at level
// 1. No parser makes more than four units of text of a byte (TSCII's
// syllables; one in most sets), so this bounds a document's text too.
inline constexpr int64_t kDocumentBytesBound = int64_t{32} << 20;

// Character sets cross the boundary as an index into this table of
// converter names, possibly with kCharsetDeclared added; any other number
// names no converter. The names are kept
// as the table has always had them, also where the converter knows a set by
// another name (IconvCharsetName).
inline constexpr int kCharsetCount = 63;
inline constexpr const char* CharsetTable[kCharsetCount] = {
    "ISO_8859-1",      "WINDOWS-1252",    "IBM850",          "MACINTOSH",       "WINDOWS-1250",
    "IBM852",          "ISO_8859-2:1987", "ANSI_X3.4-1968",  "ISO-10646-UCS-2", "ISO-10646-UCS-4",
    "UTF-16BE",        "UTF-16LE",        "UTF-7",           "UTF-8",           "BIG5",
    "GB_2312-80",      "HZ-GB-2312",      "ISO-2022-CN",     "ISO-2022-CN-EXT", "SHIFT_JIS",
    "EUC-JP",          "ISO-2022",        "ISO-2022-JP",     "ISO-2022-JP-2",   "ISO-2022-KR",
    "EUC-KR",          "KS_C_5601-1987",  "KOI8-R",          "CP866",           "IBM857",
    "IBM861",          "ISO_8859-4:1988", "WINDOWS-1257",    "ISO_8859-5:1988", "WINDOWS-1251",
    "ISO_8859-6:1987", "WINDOWS-1256",    "ISO_8859-7:1987", "WINDOWS-1253",    "CP869",
    "IBM869",          "ISO_8859-8:1988", "WINDOWS-1255",    "ISO_8859-9:1989", "WINDOWS-1254",
    "SCSU",            "ISO_8859-3:1988", "ISO-8859-15",     "WINDOWS-1258",    "IBM01140",
    "IBM01141",        "IBM01142",        "IBM01143",        "IBM1026",         "IBM273",
    "IBM277",          "IBM278",          "IBM280",          "IBM284",          "IBM285",
    "IBM290",          "IBM420",          "IBM424"};
static_assert(kFirstWebOnlyCharset == kCharsetCount, "the web-only sets follow the table");

// The table's numbers of windows-1252, UTF-8 and the two UTF-16 orders.
inline constexpr int kCharsetWindows1252 = 1;
inline constexpr int kCharsetUtf16BE = 10;
inline constexpr int kCharsetUtf16LE = 11;
inline constexpr int kCharsetUtf8 = 13;

// A number of the table, or of a web-only set (CharsetLabels.h), with this
// bit added names the same set, declared
// for the document by the way it came (the charset of an HTTP reply's
// Content-Type): a parse reads the document in that set unless the
// document begins with a byte-order mark, and the document's own
// declarations ("meta" in HTML) do not change it. Without the bit the
// number is a default, which the document's bytes and declarations may
// overrule.
inline constexpr int kCharsetDeclared = 0x10000;

// `charset` without kCharsetDeclared.
constexpr int CharsetNumber(int charset) { return charset >= 0 ? charset & ~kCharsetDeclared : charset; }
constexpr bool IsDeclaredCharset(int charset) { return charset >= 0 && (charset & kCharsetDeclared) != 0; }

// The table's name of `charset` (kCharsetDeclared ignored); null outside
// 0..kCharsetCount-1.
constexpr const char* CharsetName(int charset) {
  charset = CharsetNumber(charset);
  return charset >= 0 && charset < kCharsetCount ? CharsetTable[charset] : nullptr;
}

// The set that a document, a transport or a setting calls `label`, by the
// one rule of CharsetLabels.h: a name of the table names its number; a
// label of the web names the set browsers read under it, a number of the
// table or of a web-only set. -1 for any other label.
constexpr int CharsetOfLabel(std::string_view label) {
  for (int charset = 0; charset < kCharsetCount; ++charset) {
    if (SameCharsetName(label, CharsetTable[charset])) return charset;
  }
  return CharsetOfWebLabel(label);
}

// The name of the set a parse reads `charset` in, for messages: the table's
// name, or a web-only set's (whose number alone names no set for a
// caller); null for a number that names none. kCharsetDeclared ignored.
constexpr const char* NameOfCharset(int charset) {
  const int number = CharsetNumber(charset);
  if (number >= kFirstWebOnlyCharset && number < kFirstWebOnlyCharset + kWebOnlyCharsetCount) {
    return WebOnlyCharsetTable[number - kFirstWebOnlyCharset];
  }
  return CharsetName(number);
}

// The name under which glibc's iconv knows the set `charset` reads in (a
// number of the table or of a web-only set): the table's name, or the glibc
// name of the decoder browsers use for it. ISO-8859-1 and US-ASCII read as
// windows-1252 (bytes 0x80 to 0x9F are quotes, dashes and the euro sign,
// not C1 controls); GB_2312-80 as GB18030, which reads GB2312 and the GBK
// that pages labelled "gb2312" hold; Shift_JIS as windows-31j, whose bytes
// 0x5C and 0x7E are ASCII's and which has the vendor characters Japanese
// pages use; EUC-KR and KS_C_5601-1987 as the unified Hangul code (all
// 11,172 syllables); UCS-4 as UTF-32BE, which refuses a value beyond
// U+10FFFF at once. Null for a number that names no set and for the sets
// glibc cannot convert (HZ-GB-2312, which CharsetConverter reads itself,
// ISO-2022, SCSU).
constexpr const char* IconvCharsetName(int charset) {
  switch (CharsetNumber(charset)) {
    case 0:
    case 7: return "WINDOWS-1252";
    case 8: return "UCS-2BE";
    case 9: return "UTF-32BE";
    case 15: return "GB18030";
    case 19: return "CP932";
    case 25:
    case 26: return "UHC";
    case 49: return "IBM1140";
    case 50: return "IBM1141";
    case 51: return "IBM1142";
    case 52: return "IBM1143";
    case 16:
    case 21:
    case 45: return nullptr;
    default: return NameOfCharset(charset);
  }
}

}  // namespace Toveld
