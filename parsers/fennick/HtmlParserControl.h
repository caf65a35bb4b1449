// HtmlParserControl: the control an `IDocumentParser` parse of an HTML
// document runs with, made from that call's outputs: the caller's index
// and follow flags, base-URL string and link list, each possibly null.
//
// Flags are stored through their pointers when given; the base URL and the
// links are wanted exactly when a string or a list was given. Comment
// control is off, and the parse is never abandoned. The outputs are the
// caller's and are not released.
//
// Thread-safety: none; it lives for one parse call.
#pragma once

#include "parsers/ParserContract.h"

namespace Toveld {

class HtmlParserControl final : public InterfaceImpl<IParserControl>, public IHtmlParserControl {
 public:
  HtmlParserControl(bool* index, bool* follow, IString* baseUrl, IStringArray* links)
      : index_(index), follow_(follow), baseUrl_(baseUrl), links_(links) {}
  ~HtmlParserControl() override = default;

  void GetInterface(const InterfaceIdentifier& id, void** object) override;
  bool ShouldContinue() override { return true; }

  void SetFollow(bool follow) override;
  void SetIndex(bool index) override;
  bool WantsBaseUrl() override { return baseUrl_ != nullptr; }
  void SetBaseUrl(const char* url) override;
  bool WantsLinks() override { return links_ != nullptr; }
  void AddLink(const char* url) override;
  bool IsStartComment(const WChar*, int) override { return false; }
  bool IsEndComment(const WChar*, int) override { return false; }
  bool UsesCommentControl() override { return false; }

 private:
  bool* index_;
  bool* follow_;
  IString* baseUrl_;
  IStringArray* links_;
};

}  // namespace Toveld
