/*
 * Checks how RunMember turns exceptions thrown by a COM member's body into an HRESULT and an error
 * object. Each test runs a small body under an interface id and a ProgID, then uses TakeError to
 * read what a client would get. Since reading the error also removes it from the thread, one run's
 * error cannot be mistaken for the next one's.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/ComError.h"
#include "server/com/MemberFrame.h"

namespace Toveld {
namespace {

// The fields of one error object. hasSource keeps a null source apart from an empty one, which the
// string alone could not show.
struct TakenError {
  GUID guid{};
  WString source;
  bool hasSource = false;
  WString description;
};

// GetErrorInfo hands over the thread's error object and clears it, so a second call finds nothing.
// With no error set, the result keeps its default values.
TakenError TakeError() {
  ComPtr<IErrorInfo> info;
  TakenError taken;
  if (GetErrorInfo(0, info.Out()) != S_OK) return taken;
  info->GetGUID(&taken.guid);
  BSTR text = nullptr;
  info->GetSource(&text);
  taken.hasSource = text != nullptr;
  if (text != nullptr) taken.source = text;
  // Each getter passes ownership of its string, so the source is freed before the same variable
  // receives the description. SysFreeString accepts null.
  SysFreeString(text);
  info->GetDescription(&text);
  if (text != nullptr) taken.description = text;
  SysFreeString(text);
  return taken;
}

TEST(MemberFrameTest, ServerErrorsBecomeTheirResultWithTheMessage) {
  struct Case {
    int32_t code;
    uint32_t result;
  };
  // The result is 0x80040200 plus the code: 11 gives 0x8004020B, and -1 gives 0x800401FF, just
  // below the base.
  for (const Case& c : {Case{-1, 0x800401FF}, Case{0, 0x80040200}, Case{1, 0x80040201}, Case{11, 0x8004020B}}) {
    const ServerRuntimeError error = ServerRuntimeError::WithText(c.code, u"what went wrong");
    const HRESULT result =
        RunMember(IID_ICollectionManager, u"Toveld.CollectionManager.1", [&]() -> HRESULT { throw error; });
    EXPECT_EQ(static_cast<uint32_t>(result), c.result) << c.code;
    const TakenError taken = TakeError();
    EXPECT_EQ(taken.guid, IID_ICollectionManager);
    EXPECT_EQ(taken.source, u"Toveld.CollectionManager.1");
    EXPECT_EQ(taken.description, u"what went wrong");
  }
}

TEST(MemberFrameTest, AnyOtherExceptionIsTheUnknownError) {
  // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
  // its own type and the list could not be deduced.
  const auto throwers = {
      +[]() -> HRESULT { throw std::bad_alloc(); },
      +[]() -> HRESULT { throw std::runtime_error("standard"); },
      +[]() -> HRESULT { throw ComError{E_INVALIDARG}; },
      +[]() -> HRESULT { throw 7; },
  };
  for (auto thrower : throwers) {
    // Even a ComError loses its own result here: E_INVALIDARG comes out as DISP_E_EXCEPTION, like
    // the other three.
    EXPECT_EQ(RunMember(IID_IServer, u"Toveld.Server.1", thrower), DISP_E_EXCEPTION);
    const TakenError taken = TakeError();
    EXPECT_EQ(taken.guid, IID_IServer);
    EXPECT_EQ(taken.source, u"Toveld.Server.1");
    EXPECT_EQ(taken.description, u"An unknown error has occured");
  }
}

TEST(MemberFrameTest, AClassWithoutProgIdLeavesNoSourceAndSuccessLeavesNoError) {
  // A null ProgID must leave the source null, while the interface id and message are still set.
  // Code 7 gives 0x80040207.
  EXPECT_EQ(RunMember(IID_ICollection, nullptr, []() -> HRESULT { throw ServerRuntimeError::WithText(7, u"gone"); }),
            MakeHResult(0x80040207));
  const TakenError taken = TakeError();
  EXPECT_EQ(taken.guid, IID_ICollection);
  EXPECT_FALSE(taken.hasSource);
  EXPECT_EQ(taken.description, u"gone");

  // TakeError has already consumed the earlier error, so S_FALSE below shows that the successful
  // run left none of its own.
  EXPECT_EQ(RunMember(IID_IServer, u"Toveld.Server.1", [] { return S_OK; }), S_OK);
  ComPtr<IErrorInfo> none;
  EXPECT_EQ(GetErrorInfo(0, none.Out()), S_FALSE);
}

}  // namespace
}  // namespace Toveld
