// HTMLParser: an HTML document in one of the contract's character sets
// (CharsetTable) turned into a document: its text for indexing, its title
// as "__title" (the bytes between "<title>" and "</title>", converted with
// their character references decoded, markup and white space kept), further
// attributes from "meta" elements (decoded the same way) and from one image
// rule, and, through the caller's control, the robots permissions, the base
// URL and the links.
//
// The document's set is the one a byte-order mark or the caller's
// declaration gives (DocumentEncoding); failing those, the one a "meta"
// element declares, in the http-equiv form («content="text/html;
// charset=..."») or the short one («charset="..."»), from that element on;
// elsewhere the set DocumentEncoding finds for a document that declares
// none. Names are read by the rule of CharsetLabels.h, and failing that as
// glibc's names.
//
// The scanner reads markup in bytes as ASCII writes them. A document in a
// set that gives ASCII's bytes other meanings is converted to UTF-8 before
// its markup is read: one in UTF-16, UCS-4 or EBCDIC, and one in a 7-bit
// set of escapes and shifts (ISO-2022-JP, -KR, -CN, HZ-GB-2312, UTF-7),
// whose bytes would otherwise open tags and references inside its text. A
// "meta" naming a 7-bit set converts the rest of the document from there;
// one naming a set in which ASCII's bytes are never themselves (such as
// UTF-16) means UTF-8, as in browsers, since the declaration itself was
// read as ASCII. When such a set is only the default, the document's own
// first declaration, found by a scan of its bytes as they stand, decides
// instead.
//
// The parser is one forward scan over the bytes: it builds no tree, knows
// the tags of HtmlTagTable and the references of HtmlEntityTable, and
// ignores the nesting of elements. Text is taken only inside "body",
// outside "script", "select", "style", "textarea" and "noindex" (whichever
// closing tag comes first ends such a part), outside "title" and, with
// comment control, between a start comment and an end comment. Runs of
// white space become one space except inside "pre"; block tags add two
// line feeds and "br" one. Links, the base URL, robots permissions and
// "meta" attributes are taken wherever they stand.
//
// One object serves one parse and is used by one thread. A NUL in the text
// is a space. Of a document larger than kDocumentBytesBound only the first
// that many bytes are read (logged at level 1). Failures:
// - a character set without converter: no document, logged at level 2
//   "Couldn't initialze converter for %s";
// - a "meta" naming a set without converter: logged at level 2 "Couldn't
//   find converter %s using default"; the parse goes on in its own set;
// - comment control where no start comment came: logged at level 2 "Start
//   tag not seen for %s" (the title's bytes), the document is still made;
// - text outside markup (not in a script, a style or the title) that gives
//   no text, as in a page without a body or one whose set hides its
//   markup: logged at level 2 (TextlessDocument), with the page's URL (the
//   base URL the caller passes in to the first face) or the file's path;
// - `ParseFile`: null for a file that cannot be read (also an empty one)
//   and for any exception; `Parse` lets exceptions through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parsers/ParserContract.h"
#include "parsers/fennick/CharsetConverter.h"

namespace Toveld {

class HTMLParser final : public InterfaceImpl2<IDocumentParser, IDocumentParser2> {
 public:
  HTMLParser() = default;

  // Runs the IDocumentParser2 parse with an HtmlParserControl over the
  // outputs.
  IDocument* Parse(const char* data, int length, int charset, bool* index, bool* follow, IString* baseUrl,
                   IStringArray* links) override;
  IDocument* ParseFile(const WChar* path, int charset, bool* index, bool* follow, IString* baseUrl,
                       IStringArray* links) override;
  // The scanner. A null control, or one without an IHtmlParserControl
  // face, wants nothing and answers false everywhere.
  IDocument* Parse(const char* data, int length, int charset, IParserControl* control) override;
  IDocument* ParseFile(const WChar* path, int charset, IParserControl* control) override;
  bool CanParseBuffer() override { return true; }

  // The size of the gathered text bytes converted at a time.
  static constexpr size_t kChunkSize = 1024;
  // Comments are handed to comment control decoded, cut to this many units.
  static constexpr size_t kMaxCommentUnits = 1023;

 private:
  friend class HtmlTagTable;

  // Byte offsets from the input start of the last title's text.
  struct TitleRange {
    int start = 0;
    int end = 0;
  };

  ~HTMLParser() override = default;

  // The parse of `bytes` (at most the bound), `cut` when the document goes
  // on beyond them.
  IDocument* Scan(std::string_view bytes, int charset, bool cut, IParserControl* control);
  // Makes the parser ready to scan `bytes` for `control`.
  void Begin(std::string_view bytes, IParserControl* control);
  // The scan from the position to the input's end.
  void Run();
  // The document of what the scan gathered.
  IDocument* Finish();
  // The set the first "meta" of `bytes` declares, as written; none when no
  // "meta" declares one.
  static std::optional<std::string> FirstDeclaredCharset(std::string_view bytes);
  // Converts the input from the position on to UTF-8, which the rest of
  // the scan reads; the bytes before stay as they are.
  void ConvertTheRest();
  void SetConverter(std::unique_ptr<CharsetConverter> converter, std::string readAs);

  // The scanner's steps; each starts at the position and moves it on.
  void HandleTag();
  void HandleEntity();
  void SkipDeclaration();
  // Reads the next attribute of the tag; false once the tag's '>' or the
  // input end is passed (a last attribute without a value is not reported).
  // Either output may be null.
  bool ReadAttribute(std::string_view* name, std::string_view* value);
  void SkipAttributes();

  // Tag handlers (HtmlTagTable).
  void OnBlock();
  void OnBreak();
  void OnSuppress();
  void OnSuppressEnd();
  void OnPre();
  void OnPreEnd();
  void OnBody();
  void OnTitle();
  void OnTitleEnd();
  void OnBase();
  void OnAnchor();
  void OnArea();
  void OnFrame();
  void OnImg();
  void OnMeta();
  // Hands the value of the tag's first attribute called `attribute` to
  // AddLink, when links are wanted.
  void AddLinkFrom(std::string_view attribute);

  bool EmitsText() const { return (flags_ & kNoText) == 0; }
  // Text that is not emitted, `visible` when it is no white space: lost
  // text, unless it stands where no text is (a script, the title).
  void NoteTextNotEmitted(bool visible) {
    if (visible && (flags_ & kHidesText) == 0) sawText_ = true;
  }
  void AppendChar(char byte);
  // AppendChar for each byte of [from, to).
  void AppendBytes(const char* from, const char* to);
  // Stores one character of a reference at the output position.
  void EmitCharacter(uint32_t code);
  // Converts the chunk to the output. With `more` (the text goes on), the
  // start of a character that the chunk's end cuts stays for the bytes
  // that follow.
  void FlushChunk(bool more);
  // Reads the rest in the set named `name` (or UTF-8, or the parse's own
  // set when `name` has no converter, logged), unless the set is settled.
  void SwitchConverter(std::string_view name);
  // `bytes` converted; as in the document's text, a byte that starts no
  // character is U+FFFD.
  WString ConvertString(std::string_view bytes);
  // `bytes` as text: converted in the same way, with character references
  // decoded.
  WString ConvertText(std::string_view bytes);
  // Appends `bytes` converted to `text`.
  void AppendConverted(std::string_view bytes, WString& text);
  std::string_view TitleBytes() const;

  static constexpr uint32_t kSuppressed = 1;
  static constexpr uint32_t kOutsideRegion = 2;
  static constexpr uint32_t kBeforeBody = 4;
  static constexpr uint32_t kInTitle = 8;
  static constexpr uint32_t kInPre = 16;
  static constexpr uint32_t kNoText = kSuppressed | kOutsideRegion | kBeforeBody | kInTitle;
  // Where what looks like text is none: bytes there never count as text
  // that the document lost.
  static constexpr uint32_t kHidesText = kSuppressed | kOutsideRegion | kInTitle;

  uint32_t flags_ = 0;
  const char* position_ = nullptr;
  const char* inputStart_ = nullptr;
  const char* inputEnd_ = nullptr;
  char lastCharacter_ = 0;
  // The document's text.
  WString output_;
  int charset_ = 0;
  // No "meta" changes the set (DocumentEncoding, or the document was
  // converted before its markup was read).
  bool settled_ = false;
  bool cut_ = false;
  std::unique_ptr<CharsetConverter> converter_;
  // A converter of the same set for titles and attribute values, which
  // must not share the text's shift state.
  std::unique_ptr<CharsetConverter> values_;
  // The name of the set the text is read in, for messages.
  std::string readAs_;
  // The input converted to UTF-8 (ConvertTheRest), which the scan reads.
  std::string converted_;
  // The document's bytes and name, for the report of a document without
  // text.
  size_t documentBytes_ = 0;
  std::string documentName_;
  // Text outside markup, scripts, styles, the title and an excluded region
  // was met and not emitted (before the body).
  bool sawText_ = false;
  // Scanning only for the first declared set (FirstDeclaredCharset).
  bool prescanning_ = false;
  std::optional<std::string> declared_;
  IHtmlParserControl* html_ = nullptr;
  bool startSeen_ = true;
  TitleRange titleRange_;
  std::vector<std::pair<WString, WString>> metaPairs_;
  // Text bytes waiting for conversion; after a flush, only the start of a
  // character cut by the chunk's end.
  char chunk_[kChunkSize];
  size_t chunkCount_ = 0;
  // Set once a search for a comment's end, or a declaration's '>', found
  // none: a search from later on cannot find one either.
  bool commentEndMissing_ = false;
  bool declarationEndMissing_ = false;
};

}  // namespace Toveld
