// The comment markers a crawler reads from its filter file and the parser
// control that answers from them.
#include <gtest/gtest.h>

#include <string>

#include "crawlers/base/CommentMarkers.h"
#include "crawlers/base/CrawlerFilterFile.h"
#include "crawlers/base/CrawlerHtmlParserControl.h"
#include "runtime/RAMDirectory.h"

namespace Toveld {
namespace {

// Feeds marker controls through the filter file parser into a CommentMarkers, then asks a
// CrawlerHtmlParserControl built on that store whether a comment starts or ends a section. Reading
// adds to the store, and the control sees the change without being rebuilt. Writing the store
// gives a section that can be read back by the same path. A parse that fails here marks the test
// failed but returns only from this helper.
void Read(CommentMarkers& markers, const std::string& controls) {
  const std::string file = "<Filters>\r\n</Filters>\r\n<HtmlParserControl>\r\n" + controls +
                           "</HtmlParserControl>\r\n";
  ASSERT_TRUE(ParseFilterFile(file, "docs.conf",
                              [&](const xercesc::DOMDocument& document) { markers.ReadSection(document); }));
}

// Gives the section's exact bytes by way of a file in memory, closed before its length is taken.
std::string Written(CommentMarkers& markers) {
  Ref<Directory> folder = MakeRef<RAMDirectory>();
  Ref<OutputStream> out = folder->CreateOutput(u"section");
  markers.WriteSection(*out);
  out->Close();
  std::string bytes(folder->FileLength(u"section"), '\0');
  folder->OpenInput(u"section")->ReadBytes(bytes.data(), bytes.size());
  return bytes;
}

class CrawlerHtmlParserControlTest : public ::testing::Test {
 protected:
  // The interface comes back as an untyped pointer, so the cast is right only if GetInterface
  // stored exactly an IHtmlParserControl pointer.
  IHtmlParserControl& Html() {
    void* face = nullptr;
    control.GetInterface(IID_IHtmlParserControl, &face);
    return *static_cast<IHtmlParserControl*>(face);
  }
  bool IsStart(const std::u16string& text) { return Html().IsStartComment(text.data(), int(text.size())); }
  bool IsEnd(const std::u16string& text) { return Html().IsEndComment(text.data(), int(text.size())); }

  CommentMarkers markers;
  bool goOn = true;
  // The control is tied to the store and to a callback that reads `goOn` at each call, so both are
  // declared before it and tests may change them later.
  CrawlerHtmlParserControl control{markers, [this] { return goOn; }};
};

TEST_F(CrawlerHtmlParserControlTest, WithoutMarkersNothingIsControlled) {
  EXPECT_FALSE(Html().UsesCommentControl());
  // An empty comment matches nothing while no marker is stored; it does match once an empty marker
  // has been read.
  EXPECT_FALSE(IsStart(u""));
  EXPECT_FALSE(IsEnd(u""));
  EXPECT_FALSE(Html().WantsLinks());
  EXPECT_FALSE(Html().WantsBaseUrl());
  EXPECT_TRUE(control.ShouldContinue());
  goOn = false;
  EXPECT_FALSE(control.ShouldContinue());
}

TEST_F(CrawlerHtmlParserControlTest, MarkersMatchWithoutRegardToCaseAndOnlyWhole) {
  Read(markers, "\t<Control StartComment=\"START\" EndComment=\"Stop here\"/>");
  EXPECT_TRUE(Html().UsesCommentControl());
  EXPECT_TRUE(IsStart(u"start"));
  const std::u16string longer = u"start of it";
  // The length decides, not the buffer's end: 5 of the 11 characters are "start", while all 11
  // match no marker.
  EXPECT_TRUE(Html().IsStartComment(longer.data(), 5));
  EXPECT_FALSE(IsStart(longer));
  EXPECT_TRUE(IsEnd(u"STOP HERE"));
  EXPECT_FALSE(IsEnd(u"start"));
}

TEST_F(CrawlerHtmlParserControlTest, TwoControlsSharingAnEndCommentWriteOnePair) {
  Read(markers,
       "\t<Control StartComment=\"one\" EndComment=\"end\"/>\t<Control StartComment=\"two\" EndComment=\"END\"/>"
       "\t<Other StartComment=\"three\"/>");
  // Both start markers are kept, but "end" and "END" count as one end marker. The Other element
  // adds nothing.
  EXPECT_TRUE(IsStart(u"one"));
  EXPECT_TRUE(IsStart(u"two"));
  EXPECT_FALSE(IsStart(u"three"));
  // Two start markers, one end marker: the writer stops at the shorter set.
  const std::string section = Written(markers);
  // Equal first and last positions mean that no second Control element was written.
  EXPECT_EQ(section.find("<Control"), section.rfind("<Control"));
  // The closing line is 22 characters, 20 for the tag and 2 for CR LF, and must be there even when
  // the pairs run out early.
  EXPECT_EQ(section.substr(section.size() - 22), "</HtmlParserControl>\r\n");
}

TEST_F(CrawlerHtmlParserControlTest, AWrittenSectionReadsBackWithItsSpecialCharacters) {
  Read(markers, "\t<Control StartComment=\"a &amp; &quot;b&quot; &lt;c\" EndComment=\"\"/>");
  EXPECT_TRUE(IsStart(u"a & \"b\" <c"));
  const std::string section = Written(markers);
  EXPECT_EQ(section,
            "<HtmlParserControl>\r\n\t<Control StartComment=\"a &amp; &quot;b&quot; &lt;c\" "
            "EndComment=\"\"/></HtmlParserControl>\r\n");
  CommentMarkers again;
  // Cuts off the opening line of 21 characters and the closing line of 22, because Read puts its
  // own around the controls.
  Read(again, section.substr(21, section.size() - 21 - 22));
  EXPECT_TRUE(again.IsStartMarker(u"A & \"B\" <C", 10));
  // EndComment="" is a real marker, so it must survive the round trip and match an empty comment.
  EXPECT_TRUE(again.IsEndMarker(u"", 0));
}

TEST_F(CrawlerHtmlParserControlTest, AReloadAddsAndAMarkerGoneFromTheFileStillMatches) {
  Read(markers, "\t<Control StartComment=\"old\" EndComment=\"x\"/>");
  Read(markers, "\t<Control StartComment=\"new\" EndComment=\"y\"/>");
  EXPECT_TRUE(IsStart(u"old"));
  EXPECT_TRUE(IsStart(u"new"));
  // A store made anew knows only what it reads.
  CommentMarkers fresh;
  Read(fresh, "\t<Control StartComment=\"new\" EndComment=\"y\"/>");
  EXPECT_FALSE(fresh.IsStartMarker(u"old", 3));
}

TEST_F(CrawlerHtmlParserControlTest, OnlyTheHtmlIdentifierGivesAFace) {
  // Starts non-null, so the null below proves that an unknown identifier clears the pointer.
  void* face = &markers;
  control.GetInterface(InterfaceIdentifier{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, &face);
  EXPECT_EQ(face, nullptr);
  control.GetInterface(IID_IHtmlParserControl, &face);
  EXPECT_EQ(face, static_cast<IHtmlParserControl*>(&control));
}

}  // namespace
}  // namespace Toveld
