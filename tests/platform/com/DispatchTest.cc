/*
 * Drives the widget through IDispatch as a late-binding client would: names are turned into
 * identifiers, arguments are packed into variants, and results, exceptions and argument errors are
 * read back. A helper does the packing for most calls, while a few tests build DISPPARAMS
 * themselves to try forms the helper cannot make. Further tests read the type information, check
 * that a dispatch table which disagrees with its interface is refused, and call one object from
 * several threads. The static call counter of the widget shows whether a refused call reached a
 * member.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestWidget.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/TypeInfo.h"
#include "tests/support/BstrText.h"

namespace Toveld {
namespace {

using Testing::BstrText;

VARIANT Long(int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

VARIANT Short(int16_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = value;
  return v;
}

// The text is allocated; tests pass the variant to Own so that it is freed at the end.
VARIANT String(const char16_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

// Points at storage that stays with the test and must outlive the call.
VARIANT Reference(VARTYPE type, void* target) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | type;
  v.byref = target;
  return v;
}

// Borrows the pointer without adding a reference, so the variant must not be cleared or given to
// Own: that would release a reference it does not hold.
VARIANT Object(IUnknown* object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  return v;
}

// One late-bound call. `args` are in declaration order (the call reverses
// them as callers do) and stay the caller's.
struct Call {
  HRESULT result;
  // Belongs to the test, which clears it when it holds a string.
  VARIANT value;
  EXCEPINFO exception;
  uint32_t argError;
};

// Packs and makes one call. The variants are copied bit by bit, so strings in them are still those
// of the caller. A property put also names its value with DISPID_PROPERTYPUT, as the dispatch
// convention demands.
Call Invoke(ITestWidget* widget, DISPID id, uint16_t flags, std::vector<VARIANT> args = {}) {
  // Arguments travel last first: {first, 30} is sent as {30, first}, so an error in the first
  // parameter is reported at index 1.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr,
                       static_cast<uint32_t>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  Call call{};
  VariantInit(&call.value);
  // A value that no call here should report, so an index written by the call stands out.
  call.argError = 99;
  call.result = widget->Invoke(id, IID_NULL, 0, flags, &params, &call.value, &call.exception, &call.argError);
  return call;
}

class DispatchTest : public testing::Test {
 protected:
  void TearDown() override {
    for (VARIANT& v : owned_) VariantClear(&v);
  }
  // Keeps a value for the caller to free at the end of the test.
  VARIANT Own(VARIANT v) { return owned_.emplace_back(v); }

  ComPtr<ITestWidget> widget_{TestWidget::Make()};
  // Holds the same string pointers as the variants that Own returns. TearDown clears them once, so
  // a test must not clear them too.
  std::vector<VARIANT> owned_;
};

TEST_F(DispatchTest, NamesFindTheirIdentifiersInAnyCase) {
  struct Case {
    std::vector<const char16_t*> names;
    HRESULT result;
    std::vector<DISPID> ids;
  };
  // The first name is a member and the rest are its parameters, numbered from 0 in declaration
  // order. So {ADD, B, a} gives 2 for the member, then 1 and 0. An unknown parameter fails the
  // call but leaves the member's identifier filled in.
  const Case cases[] = {
      {{u"Count"}, S_OK, {1}},
      {{u"cOUNT"}, S_OK, {1}},
      {{u"ADD", u"B", u"a"}, S_OK, {2, 1, 0}},
      {{u"Add", u"c"}, DISP_E_UNKNOWNNAME, {2, DISPID_UNKNOWN}},
      {{u"Adds"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {{u"Ad"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
  };
  for (const Case& c : cases) {
    std::vector<char16_t*> names;
    for (const char16_t* name : c.names) names.push_back(const_cast<char16_t*>(name));
    // Every slot starts with a value found in no row, so a slot that was left unwritten fails the
    // comparison.
    std::vector<DISPID> ids(names.size(), 12345);
    EXPECT_EQ(widget_->GetIDsOfNames(IID_NULL, names.data(), static_cast<uint32_t>(names.size()), 0, ids.data()),
              c.result);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(DispatchTest, CallsThatDoNotFitAMemberNeverReachIt) {
  struct Case {
    const char* what;
    DISPID id;
    uint16_t flags;
    size_t args;
    HRESULT result;
  };
  // Identifier 1 is the Count property and 2 is Add, which takes two arguments from the caller.
  // Each row is wrong in its identifier, its kind of call or its number of arguments.
  const Case cases[] = {
      {"unknown identifier", 77, DISPATCH_METHOD, 0, DISP_E_MEMBERNOTFOUND},
      {"a method put", 2, DISPATCH_PROPERTYPUT, 1, DISP_E_MEMBERNOTFOUND},
      {"a put by reference", 1, DISPATCH_PROPERTYPUTREF, 1, DISP_E_MEMBERNOTFOUND},
      {"too few", 2, DISPATCH_METHOD, 1, DISP_E_BADPARAMCOUNT},
      {"none at all", 2, DISPATCH_METHOD, 0, DISP_E_BADPARAMCOUNT},
      {"too many", 2, DISPATCH_METHOD, 3, DISP_E_BADPARAMCOUNT},
      {"an argument to a get", 1, DISPATCH_PROPERTYGET, 1, DISP_E_BADPARAMCOUNT},
      {"a put without a value", 1, DISPATCH_PROPERTYPUT, 0, DISP_E_BADPARAMCOUNT},
  };
  const int before = TestWidget::calls;
  for (const Case& c : cases) {
    // All arguments are valid longs, so no row can fail on a type instead.
    Call call = Invoke(widget_.get(), c.id, c.flags, std::vector<VARIANT>(c.args, Long(1)));
    EXPECT_EQ(call.result, c.result) << c.what;
    EXPECT_EQ(call.value.vt, VT_EMPTY) << c.what;
  }
  EXPECT_EQ(TestWidget::calls, before);
}

TEST_F(DispatchTest, ArgumentsAreConvertedToTheParameterTypes) {
  int32_t byReference = 100;
  struct Case {
    const char* what;
    VARIANT first;
    HRESULT result;
    int32_t sum;
  };
  // The second argument is always 30, so the sums are 12 + 30 = 42, -2 + 30 = 28 and 100 + 30 =
  // 130.
  const Case cases[] = {
      {"text of a number", Own(String(u"12")), S_OK, 42},
      {"a short", Short(-2), S_OK, 28},
      {"a long by reference", Reference(VT_I4, &byReference), S_OK, 130},
      {"text that is no number", Own(String(u"x")), DISP_E_TYPEMISMATCH, 0},
      {"an object", Object(widget_.get()), DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    Call call = Invoke(widget_.get(), 2, DISPATCH_METHOD, {c.first, Long(30)});
    EXPECT_EQ(call.result, c.result) << c.what;
    if (c.result == S_OK) {
      EXPECT_EQ(call.value.vt, VT_I4) << c.what;
      EXPECT_EQ(call.value.lVal, c.sum) << c.what;
    } else {
      EXPECT_EQ(call.argError, 1u) << c.what << ": the first parameter is the last argument";
    }
  }
}

TEST_F(DispatchTest, APropertyPutAndGetRoundTrip) {
  // The value is sent as text, and the get below returns it as a VT_I4.
  Call put = Invoke(widget_.get(), 1, DISPATCH_PROPERTYPUT, {Own(String(u"17"))});
  ASSERT_EQ(put.result, S_OK);
  // Callers that do not know whether a name is a method or a property ask
  // for both.
  for (uint16_t flags : {DISPATCH_PROPERTYGET, static_cast<uint16_t>(DISPATCH_METHOD | DISPATCH_PROPERTYGET)}) {
    Call get = Invoke(widget_.get(), 1, flags);
    ASSERT_EQ(get.result, S_OK);
    EXPECT_EQ(get.value.vt, VT_I4);
    EXPECT_EQ(get.value.lVal, 17);
  }

  // The value of a put must come as the named DISPID_PROPERTYPUT argument.
  VARIANT value = Long(3);
  // One argument and no named ones.
  DISPPARAMS positional = {&value, nullptr, 1, 0};
  EXPECT_EQ(widget_->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &positional, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTFOUND);
  // Named arguments mean nothing to a method.
  DISPID named = 0;
  VARIANT args[2] = {Long(1), Long(2)};
  DISPPARAMS withNames = {args, &named, 2, 1};
  EXPECT_EQ(widget_->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &withNames, nullptr, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  // The refused put of 3 has left the earlier value in place.
  EXPECT_EQ(Invoke(widget_.get(), 1, DISPATCH_PROPERTYGET).value.lVal, 17);
}

TEST_F(DispatchTest, TextAndBooleanParametersAndATextResult) {
  VARIANT loud;
  VariantInit(&loud);
  loud.vt = VT_BOOL;
  loud.boolVal = VARIANT_TRUE;
  Call call = Invoke(widget_.get(), 4, DISPATCH_METHOD, {Own(String(u"quiet")), loud});
  ASSERT_EQ(call.result, S_OK);
  ASSERT_EQ(call.value.vt, VT_BSTR);
  // The Boolean adds the exclamation mark; the next call passes a false one and gets none.
  EXPECT_EQ(BstrText(call.value.bstrVal), u"QUIET!");
  VariantClear(&call.value);

  // A null BSTR is the empty string; the text "0" is false.
  VARIANT nothing;
  VariantInit(&nothing);
  nothing.vt = VT_BSTR;
  nothing.bstrVal = nullptr;
  call = Invoke(widget_.get(), 4, DISPATCH_METHOD, {nothing, Own(String(u"0"))});
  ASSERT_EQ(call.result, S_OK);
  EXPECT_EQ(BstrText(call.value.bstrVal), u"");
  VariantClear(&call.value);
}

TEST_F(DispatchTest, OutParametersAreWrittenThroughTheCallersReferences) {
  BSTR head = nullptr;
  VARIANT rest;
  VariantInit(&rest);
  // All three parameters are passed, since the two out parameters need storage from the caller.
  Call call = Invoke(widget_.get(), 5, DISPATCH_METHOD,
                     {Own(String(u"first second third")), Reference(VT_BSTR, &head), Reference(VT_VARIANT, &rest)});
  ASSERT_EQ(call.result, S_OK);
  // Neither out parameter is marked as the return value, so the call's own result stays empty.
  EXPECT_EQ(call.value.vt, VT_EMPTY);
  EXPECT_EQ(BstrText(head), u"first");
  ASSERT_EQ(rest.vt, VT_BSTR);
  EXPECT_EQ(BstrText(rest.bstrVal), u"second third");
  // The strings written through the references now belong to the caller.
  SysFreeString(head);
  VariantClear(&rest);

  // An out argument that is not a reference, or a reference to storage of
  // another type, cannot be written.
  int32_t number = 5;
  // In turn a plain value, a reference to a long where a string is wanted, and a reference to
  // nothing.
  const VARIANT wrong[] = {Long(0), Reference(VT_I4, &number), Reference(VT_BSTR, nullptr)};
  for (const VARIANT& headArgument : wrong) {
    call = Invoke(widget_.get(), 5, DISPATCH_METHOD,
                  {Own(String(u"a b")), headArgument, Reference(VT_VARIANT, &rest)});
    EXPECT_EQ(call.result, DISP_E_TYPEMISMATCH);
    // Of three arguments sent in reverse, the middle one keeps index 1.
    EXPECT_EQ(call.argError, 1u);
    EXPECT_EQ(number, 5);
    // Cleared above and still empty: the valid out argument is not written either when another one
    // is refused.
    EXPECT_EQ(rest.vt, VT_EMPTY);
  }
}

TEST_F(DispatchTest, AnObjectParameterIsPassedAsTheFaceItExpects) {
  ComPtr<ITestWidget> other(TestWidget::Make());
  ASSERT_EQ(other->put_Count(9), S_OK);
  Call call = Invoke(widget_.get(), 6, DISPATCH_METHOD, {Object(other.get())});
  ASSERT_EQ(call.result, S_OK);
  // The result is the count of the widget that was passed in, not of the one that was called.
  EXPECT_EQ(call.value.lVal, 9);

  // Another kind of object is refused, never called as a widget.
  ComPtr<ICreateErrorInfo> stranger;
  // A real COM object without the widget interface, so asking it for that interface fails and the
  // argument does not match.
  ASSERT_EQ(CreateErrorInfo(stranger.Out()), S_OK);
  const int before = TestWidget::calls;
  call = Invoke(widget_.get(), 6, DISPATCH_METHOD, {Object(stranger.get())});
  EXPECT_EQ(call.result, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(TestWidget::calls, before);
}

TEST_F(DispatchTest, AFailingMemberGivesAnExceptionWithItsErrorInformation) {
  Call call = Invoke(widget_.get(), 3, DISPATCH_METHOD);
  EXPECT_EQ(call.result, DISP_E_EXCEPTION);
  EXPECT_EQ(call.exception.scode, kWidgetFailure);
  EXPECT_EQ(BstrText(call.exception.bstrSource), kWidgetSource);
  EXPECT_EQ(BstrText(call.exception.bstrDescription), kWidgetFailureText);
  EXPECT_EQ(call.exception.bstrHelpFile, nullptr);
  // The strings in a filled EXCEPINFO belong to the caller.
  SysFreeString(call.exception.bstrSource);
  SysFreeString(call.exception.bstrDescription);
  // The information moved into the EXCEPINFO.
  ComPtr<IErrorInfo> left;
  // S_FALSE means that the thread has no error object waiting.
  EXPECT_EQ(GetErrorInfo(0, left.Out()), S_FALSE);

  // Without an EXCEPINFO it stays for the caller to take.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(widget_->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_EXCEPTION);
  ASSERT_EQ(GetErrorInfo(0, left.Out()), S_OK);
  BSTR description = nullptr;
  left->GetDescription(&description);
  EXPECT_EQ(BstrText(description), kWidgetFailureText);
  SysFreeString(description);
}

TEST_F(DispatchTest, TheTypeInfoListsTheMembersInTableOrder) {
  uint32_t count = 0;
  ASSERT_EQ(widget_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ComPtr<ITypeInfo> info;
  EXPECT_EQ(widget_->GetTypeInfo(1, 0, info.Out()), DISP_E_BADINDEX);
  ASSERT_EQ(widget_->GetTypeInfo(0, 0, info.Out()), S_OK);

  const TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->guid, IID_ITestWidget);
  // Seven entries for six identifiers, because the get and the put of Count are listed separately
  // under identifier 1.
  ASSERT_EQ(attributes->cFuncs, 7);
  struct Row {
    MEMBERID id;
    INVOKEKIND kind;
    int16_t params;
  };
  // The parameter count includes the return value: Add has a, b and sum, so 3, although a dispatch
  // caller passes only two arguments.
  const Row expected[] = {{1, INVOKE_PROPERTYGET, 1}, {1, INVOKE_PROPERTYPUT, 1}, {2, INVOKE_FUNC, 3},
                          {3, INVOKE_FUNC, 0},        {4, INVOKE_FUNC, 3},        {5, INVOKE_FUNC, 3},
                          {6, INVOKE_FUNC, 2}};
  for (uint32_t i = 0; i < 7; ++i) {
    const FUNCDESC* description = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &description), S_OK);
    EXPECT_EQ(description->memid, expected[i].id) << i;
    EXPECT_EQ(description->invkind, expected[i].kind) << i;
    EXPECT_EQ(description->cParams, expected[i].params) << i;
  }
  const FUNCDESC* past = nullptr;
  EXPECT_EQ(info->GetFuncDesc(7, &past), TYPE_E_ELEMENTNOTFOUND);

  BSTR names[5] = {};
  uint32_t got = 0;
  // The member's name comes first and its parameters follow, so Add fills four of the five slots.
  ASSERT_EQ(info->GetNames(2, names, 5, &got), S_OK);
  ASSERT_EQ(got, 4u);
  EXPECT_EQ(BstrText(names[0]) + u"," + BstrText(names[1]) + u"," + BstrText(names[2]) + u"," + BstrText(names[3]), u"Add,a,b,sum");
  for (uint32_t i = 0; i < got; ++i) SysFreeString(names[i]);
  // A short buffer is no error: only as many names as fit are returned, and only those need
  // freeing.
  ASSERT_EQ(info->GetNames(2, names, 2, &got), S_OK);
  EXPECT_EQ(got, 2u);
  for (uint32_t i = 0; i < got; ++i) SysFreeString(names[i]);
  EXPECT_EQ(info->GetNames(42, names, 5, &got), TYPE_E_ELEMENTNOTFOUND);

  struct Documented {
    MEMBERID id;
    const char16_t* name;
    const char16_t* help;
  };
  // MEMBERID_NIL asks about the interface itself. A member without help text gives a null string,
  // not an empty one.
  const Documented documented[] = {{MEMBERID_NIL, u"ITestWidget", u"A widget for tests"},
                                   {2, u"Add", u"Adds two numbers"},
                                   {3, u"Fail", nullptr}};
  for (const Documented& d : documented) {
    BSTR name = nullptr;
    BSTR help = nullptr;
    // The file name and the help context start with values that would be wrong as answers, so both
    // must have been overwritten.
    BSTR file = reinterpret_cast<BSTR>(&file);
    uint32_t context = 5;
    ASSERT_EQ(info->GetDocumentation(d.id, &name, &help, &context, &file), S_OK);
    EXPECT_EQ(BstrText(name), d.name);
    if (d.help) {
      EXPECT_EQ(BstrText(help), d.help);
    } else {
      EXPECT_EQ(help, nullptr);
    }
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(context, 0u);
    SysFreeString(name);
    SysFreeString(help);
  }
}

TEST(DispatchTableTest, ATableThatDoesNotMatchItsInterfaceIsRefusedWhereItIsBuilt) {
  // Add has three C++ parameters and only two are described.
  EXPECT_THROW(Member<&ITestWidget::Add>(u"Add", 2, INVOKE_FUNC, {In(u"a", VT_I4), Retval(u"sum", VT_I4)}),
               std::logic_error);
  // The number is right, but b is described as an out parameter while Add takes it as an input.
  EXPECT_THROW(Member<&ITestWidget::Add>(u"Add", 2, INVOKE_FUNC,
                                         {In(u"a", VT_I4), Out(u"b", VT_I4), Retval(u"sum", VT_I4)}),
               std::logic_error);
  auto build = [](std::vector<DispatchMember> members) {
    DispatchTable table(IID_ITestWidget, u"ITestWidget", nullptr, std::move(members));
  };
  // The parameters fit Add, so what is refused is calling it a property put: it has two inputs and
  // ends in an out parameter.
  EXPECT_THROW(build({Member<&ITestWidget::Add>(u"Add", 2, INVOKE_PROPERTYPUT,
                                                {In(u"a", VT_I4), In(u"b", VT_I4), Out(u"sum", VT_I4)})}),
               std::logic_error);
  // The return value has to come last; here another out parameter follows it.
  EXPECT_THROW(build({Member<&ITestWidget::Split>(u"Split", 5, INVOKE_FUNC,
                                                  {In(u"text", VT_BSTR), Retval(u"head", VT_BSTR),
                                                   Out(u"rest", VT_VARIANT)})}),
               std::logic_error);
  // Two methods share identifier 3, which would leave a call by identifier ambiguous. A get and a
  // put may share one, as Count does.
  EXPECT_THROW(build({Member<&ITestWidget::Fail>(u"Fail", 3, INVOKE_FUNC, {}),
                      Member<&ITestWidget::Fail>(u"Again", 3, INVOKE_FUNC, {})}),
               std::logic_error);
}

// Free-threaded: many threads call one object and take and drop
// references to it at once, with no lock of its own.
TEST(DispatchStress, ThreadsShareOneObject) {
  ComPtr<ITestWidget> widget(TestWidget::Make());
  const int destroyed = TestWidget::destroyed;
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop goes on changing it. The rest is
    // captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        ComPtr<IDispatch> face;
        if (widget->QueryInterface(IID_IDispatch, face.OutVoid()) != S_OK) ++wrong;
        Call call = Invoke(widget.get(), 2, DISPATCH_METHOD, {Long(t), Long(i)});
        // Each call must return its own sum, so results mixed up between threads would be counted
        // here.
        if (call.result != S_OK || call.value.lVal != t + i) ++wrong;
        // Only the success of the put is checked, as the threads overwrite each other's value.
        if (Invoke(widget.get(), 1, DISPATCH_PROPERTYPUT, {Long(i)}).result != S_OK) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // The widget has survived 2000 pairs of taken and dropped references. One release too many would
  // have destroyed it early, and one too few would keep it alive after the reset below.
  EXPECT_EQ(TestWidget::destroyed, destroyed);
  widget.Reset();
  EXPECT_EQ(TestWidget::destroyed, destroyed + 1);
}

}  // namespace
}  // namespace Toveld
