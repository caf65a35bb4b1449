// CrawlerHtmlParserControl: the control a crawler hands the parser host
// with each parse. Its IParserControl face asks the crawler whether to go
// on; its IHtmlParserControl face (GetInterface with IID_IHtmlParserControl)
// answers the comment-marker questions from the crawler's CommentMarkers
// and ignores links, base URLs and the index and follow flags.
//
// It holds the crawler's continuation test and a reference to its markers,
// both of which must outlive it. Release deletes it.
//
// Thread-safety: parses on several threads may share one control when the
// continuation test may be called from any thread (the markers take their
// own lock).
#pragma once

#include <functional>
#include <utility>

#include "crawlers/base/CommentMarkers.h"
#include "parsers/ParserContract.h"
#include "runtime/Ref.h"

namespace Toveld {

class CrawlerHtmlParserControl final : public InterfaceImpl<IParserControl>, public IHtmlParserControl {
 public:
  CrawlerHtmlParserControl(CommentMarkers& markers, std::function<bool()> shouldContinue)
      : markers_(markers), shouldContinue_(std::move(shouldContinue)) {}
  ~CrawlerHtmlParserControl() override = default;

  // Its IHtmlParserControl face for IID_IHtmlParserControl, else null.
  void GetInterface(const InterfaceIdentifier& id, void** object) override;
  // The crawler's continuation test.
  bool ShouldContinue() override { return shouldContinue_(); }

  void SetFollow(bool) override {}
  void SetIndex(bool) override {}
  bool WantsBaseUrl() override { return false; }
  void SetBaseUrl(const char*) override {}
  bool WantsLinks() override { return false; }
  void AddLink(const char*) override {}
  bool IsStartComment(const WChar* text, int length) override;
  bool IsEndComment(const WChar* text, int length) override;
  // True when the crawler has start markers.
  bool UsesCommentControl() override { return markers_.HasStartMarkers(); }

 private:
  CommentMarkers& markers_;
  std::function<bool()> shouldContinue_;
};

}  // namespace Toveld
