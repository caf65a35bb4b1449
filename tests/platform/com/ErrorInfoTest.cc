/*
 * Checks that an error object returns the fields put into it, and that the current error
 * information is kept per thread and handed out once. MakeError fills an object through
 * ICreateErrorInfo and returns its IErrorInfo side; SetErrorInfo stores it for the calling thread,
 * and TakeDescription takes it back and turns its description into a string. Reading empties the
 * slot, so the order of the calls matters: a second read without a new SetErrorInfo finds nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "tests/support/BstrText.h"

namespace Toveld {
namespace {

using Testing::BstrText;

ComPtr<IErrorInfo> MakeError(const char16_t* description) {
  ComPtr<ICreateErrorInfo> created;
  EXPECT_EQ(CreateErrorInfo(created.Out()), S_OK);
  created->SetGUID(IID_ITestWidget);
  created->SetSource(u"Toveld.TestWidget.1");
  created->SetDescription(description);
  ComPtr<IErrorInfo> info;
  EXPECT_EQ(created->QueryInterface(IID_IErrorInfo, info.OutVoid()), S_OK);
  return info;
}

// The description of the calling thread's error information, taken away;
// "none" when there is none.
std::u16string TakeDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK) return info ? u"null with S_OK" : u"none";
  BSTR description = nullptr;
  info->GetDescription(&description);
  std::u16string text = BstrText(description);
  SysFreeString(description);
  return text;
}

TEST(ErrorInfoTest, AnErrorObjectHandsBackWhatWasSet) {
  ComPtr<IErrorInfo> info = MakeError(u"Broken");
  GUID guid{};
  ASSERT_EQ(info->GetGUID(&guid), S_OK);
  EXPECT_EQ(guid, IID_ITestWidget);
  BSTR source = nullptr;
  // Both out values start with something other than the expected answer, so null and 0 below can
  // only come from the calls having written them.
  BSTR helpFile = reinterpret_cast<BSTR>(&helpFile);
  uint32_t context = 9;
  ASSERT_EQ(info->GetSource(&source), S_OK);
  ASSERT_EQ(info->GetHelpFile(&helpFile), S_OK);
  ASSERT_EQ(info->GetHelpContext(&context), S_OK);
  EXPECT_EQ(BstrText(source), u"Toveld.TestWidget.1");
  EXPECT_EQ(helpFile, nullptr) << "never set";
  EXPECT_EQ(context, 0u);
  SysFreeString(source);
}

TEST(ErrorInfoTest, ErrorInformationBelongsToItsThreadAndIsTakenOnce) {
  // The temporary pointer drops its reference at the end of this statement, so the later reads
  // work only because the thread's slot holds a reference of its own.
  ASSERT_EQ(SetErrorInfo(0, MakeError(u"main").get()), S_OK);
  std::u16string seenByOther;
  std::u16string otherKeeps;
  std::thread other([&] {
    seenByOther = TakeDescription();
    SetErrorInfo(0, MakeError(u"other").get());
    otherKeeps = TakeDescription();
  });
  // The thread writes both strings by reference, so they may be read only after the join.
  other.join();
  EXPECT_EQ(seenByOther, u"none");
  EXPECT_EQ(otherKeeps, u"other");
  EXPECT_EQ(TakeDescription(), u"main");
  EXPECT_EQ(TakeDescription(), u"none");

  // A later error replaces an earlier one; null clears it.
  SetErrorInfo(0, MakeError(u"first").get());
  SetErrorInfo(0, MakeError(u"second").get());
  EXPECT_EQ(TakeDescription(), u"second");
  SetErrorInfo(0, MakeError(u"third").get());
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(TakeDescription(), u"none");
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_POINTER);
}

}  // namespace
}  // namespace Toveld
