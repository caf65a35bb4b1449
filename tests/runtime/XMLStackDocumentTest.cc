/*
 * Drives an XML writer that appends text while nodes are pushed on and popped off a stack, and
 * compares the whole output exactly, often between two calls. Pushing a child or setting an
 * element's text first completes the start tag of the element on top, and popping finishes the
 * node. Attributes may still change while their element is on the stack, in which case its tag is
 * rewritten. Refused calls are checked by the message they throw and by the unchanged output.
 */
#include "runtime/XMLStackDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/Utf8.h"
#include "runtime/XMLStackException.h"

namespace {

// A call that throws nothing yields a text that matches none of the expected messages, so a
// missing error shows as a plain mismatch. Exceptions of other types pass through and fail the
// test.
std::string XmlErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const XMLStackException& e) {
    return e.message;
  }
  return "(no error)";
}

// With no child and no text before the pop, the start tag is still open and can close itself, so
// no separate end tag appears.
TEST(XMLStackDocumentTest, ElementWithoutChildrenIsOneEmptyElementTag) {
  XMLStackDocument doc(16);
  doc.PushElement("a")->AddAttribute("x")->SetValue(std::string("1 & 2"));
  doc.Pop();
  EXPECT_EQ(doc.output(), "<a x=\"1 &amp; 2\"/>");
}

// The attribute z comes before b in the output, which rules out sorting by name. Inside a value
// the less-than sign and the double quote are escaped, while greater-than stays as it is.
TEST(XMLStackDocumentTest, NestedElementsAndAttributesInOrderAdded) {
  XMLStackDocument doc(4);
  XMLStackElement* a = doc.PushElement("a");
  a->AddAttribute("z")->SetValue(1);
  a->AddAttribute("b")->SetValue(std::string("<\"q\">"));
  doc.PushElement("b");
  doc.Pop();
  doc.Pop();
  EXPECT_EQ(doc.output(), "<a z=\"1\" b=\"&lt;&quot;q&quot;>\"><b/></a>");
}

// The text is a stack entry of its own, so two pops are needed: one for the text, one for the
// element.
TEST(XMLStackDocumentTest, TextEscapesAmpersandAndLessThanButNotGreaterThan) {
  XMLStackDocument doc(4);
  doc.PushElement("a");
  doc.PushText("x<y>&z");
  doc.Pop();
  doc.Pop();
  EXPECT_EQ(doc.output(), "<a>x&lt;y>&amp;z</a>");
}

// The tag of a starts at offset 4, behind the start tag of r and its text. Growing it from 3 to 15
// characters must push the 4 characters of b along by 12 and leave everything before offset 4
// alone.
TEST(XMLStackDocumentTest, StartTagIsRewrittenInPlaceWhenAttributesChangeLater) {
  XMLStackDocument doc(8);
  doc.PushElement("r");
  doc.PushText("t");
  doc.Pop();
  XMLStackElement* a = doc.PushElement("a");
  doc.PushElement("b");  // writes the open start tag of a
  EXPECT_EQ(doc.output(), "<r>t<a>");
  // Changing attributes after the tag is written does not touch the output by itself. Popping b
  // leaves the old tag standing too; only the next push under a, or the pop of a, brings it up to
  // date.
  a->AddAttribute("x")->SetValue(1);
  doc.Pop();
  EXPECT_EQ(doc.output(), "<r>t<a><b/>");

  a->AddAttribute("y")->SetValue(std::string("2"));
  doc.PushElement("c");  // the tag is out of date: rewritten before the child
  EXPECT_EQ(doc.output(), "<r>t<a x=\"1\" y=\"2\"><b/>");
  doc.Pop();

  // The number of attributes stays at two here, so a writer that watched only for added attributes
  // would miss this change.
  a->GetAttribute("x")->SetValue(std::string("a \"long\" value"));
  doc.Pop();  // a changed value alone also rewrites the tag before the end tag
  EXPECT_EQ(doc.output(), "<r>t<a x=\"a &quot;long&quot; value\" y=\"2\"><b/><c/></a>");
  doc.Pop();
  EXPECT_EQ(doc.output(), "<r>t<a x=\"a &quot;long&quot; value\" y=\"2\"><b/><c/></a></r>");
}

// XML does not recognise entity references inside a processing instruction, so escaping here would
// change the data a reader gets.
TEST(XMLStackDocumentTest, ProcessingInstructionDataIsWrittenUnescaped) {
  XMLStackDocument doc(4);
  doc.PushProcessingInstruction("xml")->SetValue(std::string("version='1.0' \"q\" & <x>"));
  doc.Pop();
  EXPECT_EQ(doc.output(), "<?xml version='1.0' \"q\" & <x>?>");
}

// Setting an element's value appends text rather than replacing it: the later empty string adds
// nothing and leaves the first value in place.
TEST(XMLStackDocumentTest, ElementValueIsWrittenAtOnceAsText) {
  XMLStackDocument doc(4);
  XMLStackElement* a = doc.PushElement("a");
  a->SetValue(std::string("one"));
  EXPECT_EQ(doc.output(), "<a>one");
  a->SetValue(std::string(""));
  doc.Pop();
  EXPECT_EQ(doc.output(), "<a>one</a>");
}

TEST(XMLStackDocumentTest, ValueOverloadsWriteText) {
  struct Case {
    std::function<void(XMLStackNode<char>*)> set;
    const char* expected;
  };
  // The second argument of the floating-point overloads is the number of decimals: 1.3 with 2
  // gives 1.30, and -2.0 with 0 gives no decimal point. All three char types write a character,
  // not its number. The smallest int is spelled as a subtraction because 2147483648 does not fit
  // an int, so its negation would pick another overload.
  const Case cases[] = {
      {[](XMLStackNode<char>* n) { n->SetValue(0.5, 6); }, "0.500000"},
      {[](XMLStackNode<char>* n) { n->SetValue(1.3f, 2); }, "1.30"},
      {[](XMLStackNode<char>* n) { n->SetValue(-2.0, 0); }, "-2"},
      {[](XMLStackNode<char>* n) { n->SetValue('q'); }, "q"},
      {[](XMLStackNode<char>* n) { n->SetValue(static_cast<signed char>('r')); }, "r"},
      {[](XMLStackNode<char>* n) { n->SetValue(static_cast<unsigned char>('s')); }, "s"},
      {[](XMLStackNode<char>* n) { n->SetValue(static_cast<short>(-7)); }, "-7"},
      {[](XMLStackNode<char>* n) { n->SetValue(static_cast<unsigned short>(65535)); }, "65535"},
      {[](XMLStackNode<char>* n) { n->SetValue(-2147483647 - 1); }, "-2147483648"},
      {[](XMLStackNode<char>* n) { n->SetValue(4294967295u); }, "4294967295"},
      {[](XMLStackNode<char>* n) { n->SetValue(-5L); }, "-5"},
      {[](XMLStackNode<char>* n) { n->SetValue(5UL); }, "5"},
  };
  for (const Case& c : cases) {
    XMLStackDocument doc(4);
    XMLStackAttribute* attribute = doc.PushElement("e")->AddAttribute("v");
    c.set(attribute);
    // Attributes are not put on the stack, so the top is still the element e and one pop ends it.
    // The value set here becomes its text.
    c.set(doc.top());
    doc.Pop();
    EXPECT_EQ(doc.output(), std::string("<e v=\"") + c.expected + "\">" + c.expected + "</e>");
  }
}

// A node kind that keeps every default of the base.
class BareNode : public XMLStackNode<char> {
 public:
  using XMLStackNode<char>::XMLStackNode;
  std::unique_ptr<XMLStackNode<char>> Clone() const override { return std::make_unique<BareNode>(*this); }
};

// A refused call must fail before it changes anything, so output and stack top are compared with
// their state from before the calls.
TEST(XMLStackDocumentTest, ErrorsHaveExactTextsAndLeaveTheDocumentUnchanged) {
  XMLStackDocument doc(4);
  doc.PushElement("a")->AddAttribute("x");
  XMLStackText* text = doc.PushText("t");
  const std::string before = doc.output();

  // The text node on top takes no children. Each kind of push names its own node type in the
  // message.
  EXPECT_EQ(XmlErrorOf([&] { doc.PushElement("b"); }),
            "ERROR: Cannot create a child XMLStackElement node of the given parent node.");
  EXPECT_EQ(XmlErrorOf([&] { doc.PushText("u"); }),
            "ERROR: Cannot create a child XMLStackText node of the given parent node.");
  EXPECT_EQ(XmlErrorOf([&] { doc.PushProcessingInstruction("p"); }),
            "ERROR: Cannot create a child XMLStackProcessingInstruction node of the given parent node.");
  EXPECT_EQ(XmlErrorOf([&] { text->AddAttribute("y"); }), "ERROR: Node type does not support attributes.");
  EXPECT_EQ(XmlErrorOf([&] { text->GetAttribute("y"); }), "ERROR: Node type does not support attributes.");
  EXPECT_EQ(XmlErrorOf([&] { text->HasAttribute("y"); }), "ERROR: Node type does not support attributes.");
  EXPECT_EQ(doc.output(), before);
  EXPECT_EQ(doc.top(), text);
  doc.Pop();

  XMLStackNode<char>* a = doc.top();
  const std::string afterText = doc.output();
  EXPECT_EQ(XmlErrorOf([&] { a->AddAttribute("x"); }),
            "ERROR: Element node a already has an Attribute node named x.");
  // Asking for a missing attribute throws, whereas HasAttribute just answers false, so a caller
  // can test first.
  EXPECT_EQ(XmlErrorOf([&] { a->GetAttribute("y"); }),
            "ERROR: Element node a does not have an Attribute node named y.");
  EXPECT_TRUE(a->HasAttribute("x"));
  EXPECT_FALSE(a->HasAttribute("y"));
  EXPECT_EQ(doc.output(), afterText);
  doc.Pop();
  EXPECT_EQ(doc.output(), "<a x=\"\">t</a>");

  const std::string finished = doc.output();
  // Popping a emptied the stack. Both calls now throw, and the finished output can still be read.
  EXPECT_EQ(XmlErrorOf([&] { doc.Pop(); }), "ERROR: Pop() - XMLStackDocument is empty.");
  EXPECT_EQ(XmlErrorOf([&] { doc.top(); }), "ERROR: top() called on empty stack.");
  EXPECT_EQ(doc.output(), finished);

  // This node is built directly and not pushed, so the calls reach the base class defaults without
  // involving the stack.
  BareNode bare(doc, "n");
  EXPECT_EQ(XmlErrorOf([&] { bare.SetValue(std::string("v")); }),
            "ERROR: setValue() not implemented for this node type");
  EXPECT_EQ(XmlErrorOf([&] { bare.SetValue(3); }), "ERROR: setValue() not implemented for this node type");
  EXPECT_EQ(XmlErrorOf([&] { bare.AddAttribute("x"); }), "ERROR: Node type does not support attributes.");
  EXPECT_FALSE(bare.CanHaveChildren());
}

// The empty output also shows that pushing an instruction writes nothing yet; its text appears
// with the pop.
TEST(XMLStackDocumentTest, ChildOfProcessingInstructionIsRefused) {
  XMLStackDocument doc(4);
  doc.PushProcessingInstruction("p");
  EXPECT_EQ(XmlErrorOf([&] { doc.PushElement("b"); }),
            "ERROR: Cannot create a child XMLStackElement node of the given parent node.");
  EXPECT_EQ(doc.output(), "");
}

// The copy needs attribute nodes of its own: if they were shared, setting x to 2 through the copy
// would change the original as well.
TEST(XMLStackDocumentTest, CloneCopiesAttributes) {
  XMLStackDocument doc(4);
  XMLStackElement* a = doc.PushElement("a");
  a->AddAttribute("x")->SetValue(1);
  auto copy = a->Clone();
  copy->GetAttribute("x")->SetValue(2);
  copy->AddAttribute("y");
  EXPECT_EQ(a->GetAttribute("x")->value, "1");
  EXPECT_FALSE(a->HasAttribute("y"));
  EXPECT_EQ(copy->name, "a");
}

// Text content must stay well-formed whatever the values hold.
TEST(XMLStackDocumentTest, TextNeverCompletesCdataEndAndDisallowedCharactersAreReplaced) {
  // The UTF-8 form of U+FFFD, the replacement character.
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    std::string value;
    std::string expected;
  };
  // Greater-than is escaped only directly after two closing brackets; any other character in
  // between resets the run, and of three brackets the last two count. Malformed UTF-8 is replaced
  // piece by piece: the overlong C0 80 gives two replacements, the cut-off sequence E4 B8 a single
  // one. The value with a zero byte passes its length, since a plain literal would end there.
  const Case cases[] = {
      {"a]]>b", "a]]&gt;b"},
      {"]]]>", "]]]&gt;"},
      {"]>", "]>"},
      {"] ]>", "] ]>"},
      {"]]\xC3\xA9>", "]]\xC3\xA9>"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {std::string("a\0b", 3), "a" + kReplacement + "b"},
      {"\x01\x1F", kReplacement + kReplacement},
      {"\xEF\xBF\xBE|\xEF\xBF\xBF", kReplacement + "|" + kReplacement},
      {"\xEF\xBF\xBD", kReplacement},
      // A pair written unit by unit becomes the 4-byte form of U+1F600.
      {Toveld::ToUtf8String(u"x\xD83D\xDE00y"), "x\xF0\x9F\x98\x80y"},
      {Toveld::ToUtf8String(u"\xD83D|\xDE00"), kReplacement + "|" + kReplacement},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"\xFF", kReplacement},
      {"\xC0\x80", kReplacement + kReplacement},
      {"a\xE4\xB8", "a" + kReplacement},
  };
  for (const Case& c : cases) {
    XMLStackDocument doc(4);
    doc.PushElement("a")->SetValue(c.value);
    doc.Pop();
    EXPECT_EQ(doc.output(), "<a>" + c.expected + "</a>") << c.value;
  }
}

// The count of closing brackets has to survive from one value to the next: the first leaves one,
// the second makes two, and the third then starts with a greater-than that must be escaped.
TEST(XMLStackDocumentTest, CdataEndIsCaughtAcrossTextNodes) {
  XMLStackDocument doc(4);
  XMLStackElement* a = doc.PushElement("a");
  a->SetValue(std::string("x]"));
  a->SetValue(std::string("]"));
  a->SetValue(std::string(">"));
  doc.Pop();
  EXPECT_EQ(doc.output(), "<a>x]]&gt;</a>");
}

// The bracket rule concerns text only, so the sequence stays as it is in an attribute. The control
// character and the lone surrogate each become one replacement character.
TEST(XMLStackDocumentTest, AttributeValuesAreRepairedToo) {
  XMLStackDocument doc(4);
  doc.PushElement("a")->AddAttribute("v")->SetValue(std::string("]]>\x02") + Toveld::ToUtf8String(u"\xDE00"));
  doc.Pop();
  EXPECT_EQ(doc.output(), "<a v=\"]]>\xEF\xBF\xBD\xEF\xBF\xBD\"/>");
}

}  // namespace
