/*
 * Checks how an error's code and arguments become its message. The template for a code sits at the
 * code plus 2; slot 1 serves code -1 and slot 0 the codes without a text. The catalogue is shared
 * by the whole process, so the fixture empties it before and after each test, and a test inserts
 * what it needs first.
 */
#include "runtime/ServerRuntimeError.h"

#include <gtest/gtest.h>

#include <string>

namespace Toveld {
namespace {

class ServerRuntimeErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearErrorTemplatesForTesting(); }
  void TearDown() override { ClearErrorTemplatesForTesting(); }
};

TEST_F(ServerRuntimeErrorTest, MessageIsCutToItsFirst1023Units) {
  InsertBuiltInErrorTemplates();
  InsertErrorTemplate(12 + 2, u"File %ls!");
  WString name;
  // With "File " and "!" the full text has 5 + 1100 + 1 = 1106 units, so 83 are cut. The running
  // letters would show a cut or a copy at the wrong place.
  for (int i = 0; i < 1100; ++i) name.push_back(static_cast<WChar>(u'a' + i % 26));
  const ServerRuntimeError e(12, name);
  EXPECT_EQ(e.code, 12);
  ASSERT_EQ(e.message.size(), 1023u);
  EXPECT_EQ(e.message, (u"File " + name).substr(0, 1023));

  const WString exact(1023, u'x');
  EXPECT_EQ(ServerRuntimeError(12, exact.substr(0, 1017)).message.size(), 1023u);  // "File " + 1017 + "!"
}

TEST_F(ServerRuntimeErrorTest, CodeWithoutTextUsesTheUnknownTemplate) {
  InsertBuiltInErrorTemplates();
  // Slot 59 is empty, so slot 0 is used; it prints the code, and the caller's argument is dropped.
  EXPECT_EQ(ServerRuntimeError(57, u"ignored").message, u"An Unknown error occured (id=57)");
  EXPECT_EQ(ServerRuntimeError(-7).message, u"An Unknown error occured (id=-7)");
}

TEST_F(ServerRuntimeErrorTest, CodeMinusOneKeepsItsEightBitText) {
  InsertBuiltInErrorTemplates();
  const ServerRuntimeError e(-1, std::string("Hardware Error: c0000005 \xC3\xA9"));
  EXPECT_EQ(e.code, -1);
  // The text is read as UTF-8: the two bytes C3 A9 become one unit.
  EXPECT_EQ(e.message, u"Hardware Error: c0000005 \u00e9");
}

TEST_F(ServerRuntimeErrorTest, BeforeTheCatalogueIsLoadedMessagesAreEmptyAndLookupsInsertNothing) {
  EXPECT_EQ(ServerRuntimeError(3, 1).message, u"");
  // The error above had code 3, so slots 0 and 5 are the ones a lookup could have filled by
  // accident.
  EXPECT_EQ(FindErrorTemplate(0), nullptr);
  EXPECT_EQ(FindErrorTemplate(5), nullptr);
}

TEST_F(ServerRuntimeErrorTest, InsertionNeverReplaces) {
  // Set before the built-in texts are loaded: the loading must keep this entry and still fill the
  // other slots.
  InsertErrorTemplate(0, u"first %d");
  InsertBuiltInErrorTemplates();
  EXPECT_EQ(*FindErrorTemplate(0), u"first %d");
  EXPECT_EQ(*FindErrorTemplate(1), u"%S");
}

// Templates are data: a template that does not match its arguments garbles
// the message but reads nothing it was not given.
TEST_F(ServerRuntimeErrorTest, MismatchedTemplateNeverReadsBeyondItsArguments) {
  InsertErrorTemplate(2 + 2, u"%d %ls %ls %n %I64u");
  // The string does not suit %d and gives "?". The other four fields have no argument left and
  // give nothing, so their four spaces remain.
  EXPECT_EQ(ServerRuntimeError(2, u"name").message, u"?    ");
}

TEST_F(ServerRuntimeErrorTest, FinishedTextIsNeverAFormat) {
  InsertBuiltInErrorTemplates();
  const ServerRuntimeError e = ServerRuntimeError::WithText(12, u"peer said %ls %d");
  EXPECT_EQ(e.code, 12);
  EXPECT_EQ(e.message, u"peer said %ls %d");
  const ServerRuntimeError copy = e;
  EXPECT_EQ(copy.code, 12);
  EXPECT_EQ(copy.message, e.message);
}

TEST_F(ServerRuntimeErrorTest, FinishedTextKeepsTheMessageBound) {
  // No template is loaded here: finished text needs none, but the limit of 1023 units still
  // applies.
  const ServerRuntimeError e = ServerRuntimeError::WithText(12, WString(4095, u'x'));
  EXPECT_EQ(e.message, WString(1023, u'x'));
}

}  // namespace
}  // namespace Toveld
