/*
 * Turns HTML bytes into a host document in one forward scan. The public entry points cut the input
 * to the size bound and hand it to Scan, which opens a converter, lets Begin reset the scan's
 * state, has Run read the input and Finish build the document. Run and the tag handlers share the
 * position and the flags that say whether text counts. Text bytes gather in a chunk that the
 * converter turns into UTF-16. A "meta" handler may replace the converter, and even the input, in
 * mid-scan, so places that must last are kept as offsets from the input's start.
 */
#include "parsers/fennick/HTMLParser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "parsers/fennick/DecodeLinkEntities.h"
#include "parsers/fennick/DocumentEncoding.h"
#include "parsers/fennick/FileContents.h"
#include "parsers/fennick/HostFunctions.h"
#include "parsers/fennick/HtmlCharacterReference.h"
#include "parsers/fennick/HtmlParserControl.h"
#include "parsers/fennick/HtmlTagTable.h"
#include "parsers/fennick/TextlessDocument.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// These tests look at single bytes and ignore the locale. A byte of 0x80 or above is in none of
// these classes, so the parts of a multi-byte character pass as plain text.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsQuote(char c) { return c == '"' || c == '\''; }
// Bytes that the scanner passes to the text as they are.
bool IsPlainText(char c) { return c != '<' && c != '&' && !IsWhite(c); }
// Ends a tag's name, an attribute's name and an unquoted value.
bool EndsWord(char c) { return IsWhite(c) || c == '=' || c == '>'; }

// The start of a character cut by a chunk's end is kept for the next
// conversion; no character set has longer sequences than this.
constexpr size_t kMaxCarriedBytes = 8;

// The "img" sources whose rest becomes the attribute "image".
constexpr std::string_view kImagePrefix = "/vlox_contents//prod_images/";

// The control of a parse whose caller passed none: wants nothing.
class NoHtmlControl final : public IHtmlParserControl {
 public:
  void SetFollow(bool) override {}
  void SetIndex(bool) override {}
  bool WantsBaseUrl() override { return false; }
  void SetBaseUrl(const char*) override {}
  bool WantsLinks() override { return false; }
  void AddLink(const char*) override {}
  bool IsStartComment(const WChar*, int) override { return false; }
  bool IsEndComment(const WChar*, int) override { return false; }
  bool UsesCommentControl() override { return false; }
};

// One instance serves every parse without a control. It has no fields of its own and its methods
// do nothing, so parses on several threads can share it.
NoHtmlControl noHtmlControl;

// `text` lower-cased.
std::string LowerCased(std::string_view text) {
  std::string lower(text);
  ToLowerInPlace(lower);
  return lower;
}

}  // namespace

IDocument* HTMLParser::Parse(const char* data, int length, int charset, bool* index, bool* follow, IString* baseUrl,
                             IStringArray* links) {
  // A page's caller passes its URL in as the base URL.
  if (baseUrl != nullptr && baseUrl->GetValue() != nullptr) documentName_ = DocumentNameOfUrl(baseUrl->GetValue());
  HtmlParserControl control(index, follow, baseUrl, links);
  return Parse(data, length, charset, &control);
}

IDocument* HTMLParser::ParseFile(const WChar* path, int charset, bool* index, bool* follow, IString* baseUrl,
                                 IStringArray* links) {
  HtmlParserControl control(index, follow, baseUrl, links);
  return ParseFile(path, charset, &control);
}

IDocument* HTMLParser::ParseFile(const WChar* path, int charset, IParserControl* control) {
  if (path == nullptr) return nullptr;
  try {
    const FileContents file(path, static_cast<uint64_t>(kDocumentBytesBound));
    if (file.IsCut()) {
      HostLog(1, "Only the first %I64d bytes of %ls are indexed: the file has %I64d", kDocumentBytesBound, path,
              file.GetFileSize());
    }
    documentName_ = DocumentNameOfPath(path);
    // The scan reads the file's buffer in place, so the buffer has to live until Scan returns. The
    // document is filled before that, in Finish.
    return Scan(std::string_view(file.Data(), static_cast<size_t>(file.GetSize())), charset, file.IsCut(), control);
  } catch (...) {
    return nullptr;
  }
}

IDocument* HTMLParser::Parse(const char* data, int length, int charset, IParserControl* control) {
  // A null buffer is accepted only with length 0, which is scanned as an empty document. A
  // negative length is refused here because the cast below would turn it into a huge size.
  if (length < 0 || (data == nullptr && length > 0)) return nullptr;
  const bool cut = length > kDocumentBytesBound;
  if (cut) HostLog(1, "Only the first %I64d bytes of a document of %d bytes are indexed", kDocumentBytesBound, length);
  return Scan(std::string_view(data, cut ? static_cast<size_t>(kDocumentBytesBound) : static_cast<size_t>(length)),
              charset, cut, control);
}

IDocument* HTMLParser::Scan(std::string_view bytes, int charset, bool cut, IParserControl* control) {
  const DocumentEncoding encoding = EncodingOfDocument(bytes, charset);
  // The bytes before the text are dropped before the scan takes its pointers, so the title's
  // offsets count from the first byte of text.
  bytes.remove_prefix(encoding.textStart);
  charset_ = encoding.charset;
  settled_ = encoding.settled;
  cut_ = cut;
  documentBytes_ = bytes.size();
  auto converter = std::make_unique<CharsetConverter>(charset_);
  if (!converter->IsOpen()) {
    HostLog(2, "Couldn't initialze converter for %s", CharsetName(charset_));
    return nullptr;
  }
  const char* name = NameOfCharset(charset_);
  SetConverter(std::move(converter), name ? name : "");
  // This comes before any conversion or switch of sets, since ConvertTheRest works from the
  // position and the input's bounds that are set here.
  Begin(bytes, control);
  if (converter_->HowMarkupReads() != CharsetConverter::MarkupBytes::kAscii) {
    // The scanner cannot read the markup in these bytes: the text is
    // converted first. A set that is only the default gives way to the
    // document's own declaration, read as the bytes stand.
    if (!settled_) {
      const std::optional<std::string> declared = FirstDeclaredCharset(bytes);
      if (declared) SwitchConverter(*declared);
    }
    // The switch above may have brought in a set whose markup reads as ASCII, or have converted
    // the input already; then the bytes are scanned as they now stand. For example, a UTF-16
    // default with a declared "utf-8" needs no conversion.
    if (converter_->HowMarkupReads() != CharsetConverter::MarkupBytes::kAscii) ConvertTheRest();
    // The scan will meet the same "meta" elements again. They must not change the set now that it
    // is decided and the input may already be UTF-8.
    settled_ = true;
  }
  Run();
  return Finish();
}

void HTMLParser::Begin(std::string_view bytes, IParserControl* control) {
  void* face = nullptr;
  if (control) control->GetInterface(IID_IHtmlParserControl, &face);
  html_ = face ? static_cast<IHtmlParserControl*>(face) : &noHtmlControl;

  // Text is held back from the start until "body" clears its flag and, with comment control, a
  // start comment clears the other. Both must be clear before anything is emitted.
  flags_ = kBeforeBody;
  startSeen_ = !html_->UsesCommentControl();
  if (!startSeen_) flags_ |= kOutsideRegion;

  output_.clear();
  // One unit per input byte spares the output from growing as long as the text yields no more
  // units than the input has bytes.
  output_.reserve(bytes.size() + 1);
  position_ = inputStart_ = bytes.data();
  inputEnd_ = bytes.data() + bytes.size();

  chunkCount_ = 0;
  // Both permissions start as granted, and OnMeta only withdraws them, so the order of several
  // robots elements does not matter.
  html_->SetFollow(true);
  html_->SetIndex(true);
  lastCharacter_ = 0;
  titleRange_ = TitleRange();
  metaPairs_.clear();
  commentEndMissing_ = declarationEndMissing_ = false;
  sawText_ = false;
}

void HTMLParser::Run() {
  while (position_ < inputEnd_) {
    const char c = *position_;
    if (c == '<') {
      HandleTag();
    } else if (c == '&') {
      HandleEntity();
    } else if (IsWhite(c) && (flags_ & kInPre) == 0) {
      while (position_ < inputEnd_ && IsWhite(*position_)) ++position_;
      // White space before the first character is dropped; a run becomes
      // one space.
      const bool emittedNothing = chunkCount_ == 0 && output_.empty();
      // A line feed from a block or break tag counts as white space too, so a run right after it
      // adds nothing. Two words separated by a space, a tab and a line feed come out with one
      // space between them.
      if (!emittedNothing && !IsWhite(lastCharacter_)) AppendChar(' ');
    } else {
      // A run of plain text goes to the chunk at once.
      const char* run = position_ + 1;
      while (run < inputEnd_ && IsPlainText(*run)) ++run;
      // Inside "pre" white space comes here as well. The run takes its first byte unchecked and
      // stops before the next white byte, so "a", two spaces and "b" go out as "a", a space, and a
      // space with "b", nothing lost.
      AppendBytes(position_, run);
      position_ = run;
    }
  }
}

IDocument* HTMLParser::Finish() {
  // A character that the bound cuts is left out.
  FlushChunk(cut_);

  if (!startSeen_) HostLog(2, "Start tag not seen for %s", std::string(TitleBytes()));
  // This test needs the finished output, so it follows the last flush. Text that was skipped
  // matters only when nothing else gave text.
  if (sawText_ && !TextHoldsText(output_)) {
    ReportTextlessDocument(documentName_, documentBytes_, readAs_,
                           (flags_ & kBeforeBody) != 0 ? "no body element was found" : "");
  }

  std::unique_ptr<IDocument, InterfaceReleaser> document(CreateHostDocument());
  if (document) {
    document->SetText(output_.c_str());
    document->AddStringAttribute(u"__title", ConvertText(TitleBytes()).c_str());
    for (const auto& [name, value] : metaPairs_) document->AddStringAttribute(name.c_str(), value.c_str());
  }
  // The converter and the converted input are given up only here, because the title above is read
  // from the input and converted with a converter made from this one. The clearing also frees the
  // large buffers while the parser object lives on.
  converter_.reset();
  values_.reset();
  output_ = WString();
  converted_ = std::string();
  metaPairs_.clear();
  return document.release();
}

// Runs a second parser over the same bytes, so the declaration is found by the very rules of the
// main scan. In that parser SwitchConverter only notes the name and ends the scan; this object's
// own state is untouched.
std::optional<std::string> HTMLParser::FirstDeclaredCharset(std::string_view bytes) {
  HTMLParser prescan;
  prescan.prescanning_ = true;
  // A converter is needed although no text is emitted: a "meta" that names an ordinary attribute
  // still has its name and content converted on the way.
  prescan.SetConverter(std::make_unique<CharsetConverter>(kCharsetUtf8), "");
  prescan.Begin(bytes, nullptr);
  // Nothing is emitted: no start comment ever opens the region.
  prescan.flags_ |= kOutsideRegion;
  prescan.Run();
  return prescan.declared_;
}

// Decodes from the position on and puts the result behind an unchanged copy of the bytes already
// scanned. Offsets taken earlier therefore stay right: with the position at 300, a title at 20 to
// 32 is still found there in the new buffer, and the scan goes on at 300.
void HTMLParser::ConvertTheRest() {
  WString units;
  const char* from = position_;
  size_t left = static_cast<size_t>(inputEnd_ - position_);
  converter_->Decode(&from, &left, units, cut_);
  const size_t done = static_cast<size_t>(position_ - inputStart_);
  std::string converted(inputStart_, done);
  AppendUtf8CodePoints(units, converted);
  converted_ = std::move(converted);
  // The pointers are taken after the move, since the bytes of a short string lie inside the string
  // object and change their address with it.
  inputStart_ = converted_.data();
  position_ = inputStart_ + done;
  inputEnd_ = inputStart_ + converted_.size();
  // What is left to read is now UTF-8, but the name for messages stays that of the set the
  // document came in.
  SetConverter(std::make_unique<CharsetConverter>(kCharsetUtf8), readAs_);
}

void HTMLParser::SetConverter(std::unique_ptr<CharsetConverter> converter, std::string readAs) {
  converter_ = std::move(converter);
  // The converter for values belongs to the old set. AppendConverted makes one of the new set when
  // it is next needed.
  values_.reset();
  readAs_ = std::move(readAs);
}

void HTMLParser::AppendChar(char byte) {
  if (!EmitsText()) {
    NoteTextNotEmitted(!IsWhite(byte));
    return;
  }
  lastCharacter_ = byte;
  chunk_[chunkCount_++] = byte;
  // A full chunk is flushed at once, so on entry there is always room for one more byte. At most
  // kMaxCarriedBytes stay behind after a flush.
  if (chunkCount_ == kChunkSize) FlushChunk(true);
}

void HTMLParser::AppendBytes(const char* from, const char* to) {
  if (from == to) return;
  if (!EmitsText()) {
    NoteTextNotEmitted(true);
    return;
  }
  lastCharacter_ = to[-1];
  while (from < to) {
    // Copies no more than the chunk has room for. With 1000 bytes waiting and a run of 100, 24 are
    // copied and the chunk is flushed; the other 76 follow behind whatever the flush carried over.
    const size_t count = std::min(static_cast<size_t>(to - from), kChunkSize - chunkCount_);
    std::memcpy(chunk_ + chunkCount_, from, count);
    chunkCount_ += count;
    from += count;
    if (chunkCount_ == kChunkSize) FlushChunk(true);
  }
}

void HTMLParser::FlushChunk(bool more) {
  const char* in = chunk_;
  size_t left = chunkCount_;
  if (left > 0) converter_->Decode(&in, &left, output_, more);
  // What is left is the start of a character that the chunk's end cuts,
  // kept for the bytes that follow.
  if (!more || left > kMaxCarriedBytes) left = 0;
  // The bytes to keep lie at the chunk's end and move to its front, ranges that may overlap. If a
  // three-byte UTF-8 character has its first two bytes at 1022 and 1023, they move to 0 and 1, and
  // the third byte lands at 2.
  std::memmove(chunk_, in, left);
  chunkCount_ = left;
}

void HTMLParser::EmitCharacter(uint32_t code) {
  // The character bypasses the chunk, so the text waiting there must reach the output first to
  // keep the order.
  FlushChunk(true);
  lastCharacter_ = static_cast<char>(code & 0xFF);
  if (!EmitsText()) {
    NoteTextNotEmitted(true);
    return;
  }
  // Codes up to 0xFFFF fit one unit; higher ones become a surrogate pair, so that 0x1F600 is
  // stored as 0xD83D 0xDE00.
  if (code < 0x10000) {
    output_ += static_cast<WChar>(code);
    return;
  }
  WChar units[2];
  output_.append(units, EncodeUtf16(code, units));
}

// A reference gives a code point, which goes to the output without the converter, so its meaning
// does not depend on the document's set.
void HTMLParser::HandleEntity() {
  const HtmlCharacterReference reference =
      ReadHtmlCharacterReference(std::string_view(position_, static_cast<size_t>(inputEnd_ - position_)));
  if (reference.digitsReachEnd) {
    // A decimal reference that the input ends with gives nothing.
    position_ = inputEnd_;
  } else if (reference.code == 0) {
    // An '&' that starts no reference is text; so are the bytes after it.
    AppendChar('&');
    ++position_;
  } else {
    position_ += reference.length;
    EmitCharacter(reference.code);
  }
}

void HTMLParser::HandleTag() {
  const char* open = position_++;
  if (position_ == inputEnd_) return;
  if (*position_ == '!') {
    SkipDeclaration();
    return;
  }
  // The key keeps the slash of a closing tag, so opening and closing tags are looked up under
  // different names and can have different handlers.
  const char* key = position_;
  if (*position_ == '/' && ++position_ == inputEnd_) return;
  if (!IsLetter(*position_)) {
    // Not a tag: "<" or "</" is text.
    AppendBytes(open, position_);
    return;
  }
  // A '/' ends the name too, so that "<br/>" is the break "<br>" is.
  while (position_ < inputEnd_ && !IsQuote(*position_) && !EndsWord(*position_) && *position_ != '/') ++position_;
  if (position_ == inputEnd_) return;
  // A handler starts with the position just behind the name and has to consume the rest of the tag
  // itself; what it leaves is read as text.
  if (const HtmlTag* tag = HtmlTagTable::Find(std::string_view(key, static_cast<size_t>(position_ - key)))) {
    (this->*tag->handler)();
  } else {
    // An unknown tag is read attribute by attribute rather than to the next '>', because a quoted
    // value may contain that byte.
    SkipAttributes();
  }
}

void HTMLParser::SkipDeclaration() {
  const char* afterBang = ++position_;
  const size_t left = static_cast<size_t>(inputEnd_ - position_);
  if (left >= 2 && position_[0] == '-' && position_[1] == '-') {
    const char* body = position_ + 2;
    // The end must leave a byte after it; without one the rest is text.
    if (left - 2 <= 3 || commentEndMissing_) return;
    // Leaving out the input's last byte enforces the rule above. A body of "x-->" at the very end
    // is searched as "x--" and has no end, while "x-->y" ends at 1 and the scan goes on at "y".
    const std::string_view searched(body, static_cast<size_t>(inputEnd_ - 1 - body));
    const size_t end = searched.find("-->");
    if (end == std::string_view::npos) {
      // Remembering the failure keeps a page with many unclosed comments from being searched to
      // its end once for each of them.
      commentEndMissing_ = true;
      return;
    }
    if (html_->UsesCommentControl()) {
      WChar text[kMaxCommentUnits + 1];
      const size_t units = DecodeUTF8ToBuffer(body, end, text, kMaxCommentUnits);
      text[units] = 0;
      // The start test comes before the end test, so a comment that answers to both leaves the
      // region closed.
      if (html_->IsStartComment(text, static_cast<int>(units))) {
        flags_ &= ~kOutsideRegion;
        startSeen_ = true;
      }
      if (html_->IsEndComment(text, static_cast<int>(units))) flags_ |= kOutsideRegion;
    }
    position_ = body + end + 3;
    return;
  }
  if (declarationEndMissing_) return;
  // A declaration other than a comment ends at the first '>', whether or not that byte stands in
  // quotes.
  const void* close = std::memchr(afterBang, '>', left);
  if (close == nullptr) {
    declarationEndMissing_ = true;
    return;
  }
  position_ = static_cast<const char*>(close) + 1;
}

// The outputs point into the input and are set only when the result is true. After false the tag
// is over, and another call would read the following text as attributes. That is why handlers call
// SkipAttributes only when they leave their loop early, not after it has run out.
bool HTMLParser::ReadAttribute(std::string_view* name, std::string_view* value) {
  const auto skipWhite = [this] {
    while (position_ < inputEnd_ && IsWhite(*position_)) ++position_;
    return position_ < inputEnd_;
  };
  for (;;) {
    if (!skipWhite()) return false;
    if (*position_ == '>') {
      ++position_;
      return false;
    }
    // Stray quotes and '=' are skipped.
    if (IsQuote(*position_) || *position_ == '=') {
      ++position_;
      continue;
    }
    const char* nameStart = position_;
    while (position_ < inputEnd_ && !EndsWord(*position_)) ++position_;
    if (position_ == inputEnd_) return false;
    // A last word without a value ends the tag here. The slash of a self-closing tag is such a
    // word.
    if (*position_ == '>') {
      ++position_;
      return false;
    }
    const std::string_view attributeName(nameStart, static_cast<size_t>(position_ - nameStart));
    if (!skipWhite()) return false;
    // An attribute without a value: this byte starts the next one.
    if (*position_ != '=') continue;
    ++position_;
    if (!skipWhite()) return false;
    if (*position_ == '>') {
      ++position_;
      return false;
    }
    const char* valueStart;
    const char* valueEnd;
    if (IsQuote(*position_)) {
      // A quoted value runs to the next quote of the same kind, so the other kind, white space,
      // '=' and '>' can all be part of it.
      valueStart = position_ + 1;
      valueEnd = std::find(valueStart, inputEnd_, *position_);
      // An unclosed quoted value swallows the rest of the input.
      position_ = valueEnd == inputEnd_ ? inputEnd_ : valueEnd + 1;
      if (valueEnd == inputEnd_) return false;
    } else {
      valueStart = position_;
      while (position_ < inputEnd_ && !EndsWord(*position_)) ++position_;
      if (position_ == inputEnd_) return false;
      valueEnd = position_;
    }
    if (name) *name = attributeName;
    if (value) *value = std::string_view(valueStart, static_cast<size_t>(valueEnd - valueStart));
    return true;
  }
}

void HTMLParser::SkipAttributes() {
  while (ReadAttribute(nullptr, nullptr)) {
  }
}

void HTMLParser::OnBlock() {
  SkipAttributes();
  // These line feeds go past the collapsing in Run, so they add up: two block tags in a row give
  // four.
  AppendChar('\n');
  AppendChar('\n');
}

void HTMLParser::OnBreak() {
  SkipAttributes();
  AppendChar('\n');
}

void HTMLParser::OnSuppress() {
  SkipAttributes();
  // This is one bit and no depth count, and it stops only text: tags inside the part still reach
  // their handlers.
  flags_ |= kSuppressed;
}

void HTMLParser::OnSuppressEnd() {
  SkipAttributes();
  flags_ &= ~kSuppressed;
}

void HTMLParser::OnPre() {
  flags_ |= kInPre;
  SkipAttributes();
}

void HTMLParser::OnPreEnd() {
  flags_ &= ~kInPre;
  SkipAttributes();
}

void HTMLParser::OnBody() {
  SkipAttributes();
  // No handler sets this flag again, so text that follows the body's closing tag is still taken.
  flags_ &= ~kBeforeBody;
}

void HTMLParser::OnTitle() {
  SkipAttributes();
  // The start is noted once the tag's '>' is passed. A later title overwrites it, so the last one
  // wins.
  titleRange_.start = static_cast<int>(position_ - inputStart_);
  flags_ |= kInTitle;
}

// The end has to be noted before SkipAttributes moves the position, which stands just behind the
// tag's name. With the opening tag at offset 0 and the text "Ab", the start is 7, the position
// here 16 and the end 9.
void HTMLParser::OnTitleEnd() {
  // The title ends at the '<' of "</title".
  titleRange_.end = static_cast<int>(position_ - inputStart_) - 7;
  flags_ &= ~kInTitle;
  SkipAttributes();
}

void HTMLParser::OnBase() {
  if (!html_->WantsBaseUrl()) {
    SkipAttributes();
    return;
  }
  std::string_view name, value;
  while (ReadAttribute(&name, &value)) {
    if (EqualsNoCase(name, "href")) {
      // The copy supplies the terminating zero that the view lacks; the pointer is valid only
      // during this call.
      html_->SetBaseUrl(std::string(value).c_str());
      SkipAttributes();
      return;
    }
  }
}

void HTMLParser::OnAnchor() { AddLinkFrom("href"); }

void HTMLParser::OnArea() { AddLinkFrom("href"); }

void HTMLParser::OnFrame() { AddLinkFrom("src"); }

void HTMLParser::AddLinkFrom(std::string_view attribute) {
  if (!html_->WantsLinks()) {
    SkipAttributes();
    return;
  }
  std::string_view name, value;
  while (ReadAttribute(&name, &value)) {
    if (EqualsNoCase(name, attribute)) {
      std::string link(value);
      DecodeLinkEntities(link);
      html_->AddLink(link.c_str());
      // Only the first matching attribute counts. The rest of the tag must still be consumed, or
      // it would come out as text.
      SkipAttributes();
      return;
    }
  }
}

void HTMLParser::OnImg() {
  std::string_view name, value;
  while (ReadAttribute(&name, &value)) {
    if (EqualsNoCase(name, "src")) {
      // The comparison ignores case. A source of "/vlox_contents//prod_images/a/b.png" gives the
      // attribute "image" the value "a/b.png", in which character references stay undecoded.
      if (value.size() >= kImagePrefix.size() && EqualsNoCase(value.substr(0, kImagePrefix.size()), kImagePrefix)) {
        metaPairs_.emplace_back(u"image", ConvertString(value.substr(kImagePrefix.size())));
      }
      SkipAttributes();
      return;
    }
  }
}

void HTMLParser::OnMeta() {
  std::string_view attribute, value, name, content, httpEquiv, charset;
  // All attributes are read before any is acted on, since "content" may stand before "name"; of a
  // repeated one the last counts. It also puts the position behind the tag, which is where a
  // conversion of the rest has to begin.
  while (ReadAttribute(&attribute, &value)) {
    if (EqualsNoCase(attribute, "name")) {
      name = value;
    } else if (EqualsNoCase(attribute, "content")) {
      content = value;
    } else if (EqualsNoCase(attribute, "http-equiv")) {
      httpEquiv = value;
    } else if (EqualsNoCase(attribute, "charset")) {
      charset = value;
    }
  }
  if (EqualsNoCase(httpEquiv, "content-type")) {
    const std::string lower = LowerCased(content);
    const size_t at = lower.find("charset=");
    if (at == std::string::npos) return;
    // The name's first byte belongs to it whatever it is; the name never
    // reaches beyond the content.
    const size_t begin = at + 8;
    // In "text/html; charset=utf-8; x" the match is at 11, so the name runs from 19 to 24 and is
    // "utf-8".
    size_t end = std::min(begin + 1, lower.size());
    while (end < lower.size() && !IsWhite(lower[end]) && lower[end] != ';') ++end;
    SwitchConverter(std::string_view(lower).substr(begin, end - begin));
  } else if (!charset.empty()) {
    // The short form of the same declaration, «<meta charset="utf-8">».
    while (!charset.empty() && IsWhite(charset.front())) charset.remove_prefix(1);
    while (!charset.empty() && IsWhite(charset.back())) charset.remove_suffix(1);
    SwitchConverter(LowerCased(charset));
  } else if (EqualsNoCase(name, "robots")) {
    const std::string lower = LowerCased(content);
    // "none" has to be the whole content, whereas the two words below are found anywhere in it, as
    // in "noindex, nofollow".
    if (lower == "none") {
      html_->SetIndex(false);
      html_->SetFollow(false);
    }
    if (lower.find("noindex") != std::string::npos) html_->SetIndex(false);
    if (lower.find("nofollow") != std::string::npos) html_->SetFollow(false);
  } else if (!name.empty()) {
    WString attribute = ConvertText(name);
    // A name that IsSetOnlyByTheCrawl accepts in its lower-case form is dropped, so the page's
    // value for it never reaches the document.
    if (!IsSetOnlyByTheCrawl(ToLower(attribute))) metaPairs_.emplace_back(std::move(attribute), ConvertText(content));
  }
}

void HTMLParser::SwitchConverter(std::string_view name) {
  if (prescanning_) {
    declared_.emplace(name);
    // Moving to the end stops the prescan's loop, which makes the first declaration the one that
    // counts.
    position_ = inputEnd_;
    return;
  }
  // A byte-order mark or the transport decided the set already.
  if (settled_) return;
  auto named = std::make_unique<CharsetConverter>(name);
  if (!named->IsOpen()) {
    HostLog(2, "Couldn't find converter %s using default", std::string(name));
    // The fallback is the set the parse began with, not the one in use: after a good declaration
    // and then an unknown one, the rest is read in the original set.
    const char* own = NameOfCharset(charset_);
    SetConverter(std::make_unique<CharsetConverter>(charset_), own ? own : "");
    return;
  }
  const int number = CharsetOfLabel(name);
  const char* numberName = number >= 0 ? NameOfCharset(number) : nullptr;
  std::string readAs = numberName ? numberName : std::string(name);
  switch (named->HowMarkupReads()) {
    case CharsetConverter::MarkupBytes::kAscii:
      // The set stays unsettled here, so a later "meta" can still change it.
      SetConverter(std::move(named), std::move(readAs));
      return;
    case CharsetConverter::MarkupBytes::kAsciiUntilShifted:
      // Its escapes may hide markup from here on: the rest is converted
      // before it is read. What waits in the chunk came before, in the set
      // it was read in.
      FlushChunk(false);
      // The new converter has to be in place first, because ConvertTheRest decodes with the
      // current one and then puts a UTF-8 converter in its stead.
      SetConverter(std::move(named), std::move(readAs));
      ConvertTheRest();
      settled_ = true;
      return;
    case CharsetConverter::MarkupBytes::kOther:
      // A declaration that could be read as ASCII's bytes cannot mean a set
      // in which they are not themselves: as browsers do, it means UTF-8.
      SetConverter(std::make_unique<CharsetConverter>(kCharsetUtf8), NameOfCharset(kCharsetUtf8));
      return;
  }
}

WString HTMLParser::ConvertText(std::string_view bytes) {
  WString text;
  size_t plain = 0;  // where the bytes not converted yet begin
  size_t ampersand = bytes.find('&');
  while (ampersand != std::string_view::npos) {
    const HtmlCharacterReference reference = ReadHtmlCharacterReference(bytes.substr(ampersand));
    // An '&' that starts no reference stays in the pending bytes and is converted with them later.
    if (reference.code == 0) {
      ampersand = bytes.find('&', ampersand + 1);
      continue;
    }
    AppendConverted(bytes.substr(plain, ampersand - plain), text);
    WChar units[2];
    text.append(units, EncodeUtf16(reference.code, units));
    // The next plain part begins behind the reference. With a reference of 5 bytes at offset 2,
    // bytes 0 and 1 are converted, the character is appended and the plain part resumes at 7.
    plain = ampersand + reference.length;
    ampersand = bytes.find('&', plain);
  }
  AppendConverted(bytes.substr(plain), text);
  return text;
}

void HTMLParser::AppendConverted(std::string_view bytes, WString& text) {
  if (bytes.empty()) return;
  // Made on first use, from the converter in force at that moment. If it cannot be opened, the
  // bytes add nothing to the text.
  if (!values_) values_ = converter_->Fresh();
  if (values_->IsOpen()) values_->Convert(bytes.data(), bytes.size(), text);
}

WString HTMLParser::ConvertString(std::string_view bytes) {
  WString text;
  AppendConverted(bytes, text);
  return text;
}

std::string_view HTMLParser::TitleBytes() const {
  const int length = static_cast<int>(inputEnd_ - inputStart_);
  // The offsets are held within the input before they become a view. A title that was opened but
  // never closed has its end at or before its start and gives an empty title.
  const int start = std::clamp(titleRange_.start, 0, length);
  const int end = std::clamp(titleRange_.end, 0, length);
  if (end <= start) return {};
  return std::string_view(inputStart_ + start, static_cast<size_t>(end - start));
}

}  // namespace Toveld
