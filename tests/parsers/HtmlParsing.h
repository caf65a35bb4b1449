// HtmlParsing: runs the HTML parser of the Fennick parts (linked into the
// test) with a recording control, and gives everything one parse produced.
//
// The host's functions are stored as the library's own; log lines reach
// the calling thread's log sink.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parsers/ParserContract.h"

namespace Toveld {

// A control that collects what the parser reports. Comment control is on
// when a start comment is set: a comment is a start (an end) comment when
// its decoded text equals `startComment` (`endComment`) or `bothComment`.
class RecordingHtmlControl final : public InterfaceImpl<IParserControl>, public IHtmlParserControl {
 public:
  ~RecordingHtmlControl() override = default;

  void GetInterface(const InterfaceIdentifier& id, void** object) override;
  bool ShouldContinue() override { return true; }

  void SetFollow(bool value) override { follow = value; }
  void SetIndex(bool value) override { index = value; }
  bool WantsBaseUrl() override { return true; }
  void SetBaseUrl(const char* url) override { baseUrl = url; }
  bool WantsLinks() override { return true; }
  void AddLink(const char* url) override { links.emplace_back(url); }
  bool IsStartComment(const WChar* text, int length) override;
  bool IsEndComment(const WChar* text, int length) override;
  bool UsesCommentControl() override { return !startComment.empty(); }

  WString startComment;
  WString endComment;
  WString bothComment;
  // Lengths of the comments compared, as passed.
  std::vector<int> commentLengths;

  bool index = false;
  bool follow = false;
  std::string baseUrl;
  std::vector<std::string> links;
};

struct HtmlParse {
  bool made = false;  // false: no document
  std::string text;   // UTF-8
  std::string title;  // UTF-8; "(none)" without "__title"
  // Every other attribute in order, UTF-8.
  std::vector<std::pair<std::string, std::string>> attributes;
};

// Stores the host's functions as the parser's (call once per test).
void UseHostFunctionsForHtml();

// Parses `html` through the IDocumentParser2 face with `control` (may be
// null).
HtmlParse ParseHtml(std::string_view html, int charset = 13, IParserControl* control = nullptr);

// The parse of a document, which it releases.
HtmlParse DescribeAndRelease(IDocument* document);

}  // namespace Toveld
