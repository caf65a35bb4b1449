/*
 * Implements the test widget so that each method can be called directly or by name and number
 * through the dispatch table, which binds its entries to the same virtual methods. Make creates
 * the object and hands out its interface, and Face finds the other interfaces of the same object.
 * Each interface method first raises the static call counter, which all widgets share, so a test
 * can tell whether a call reached the object even when it then fails.
 */
#include "TestWidget.h"

#include <cstdlib>

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

namespace Toveld {

const DispatchTable& TestWidgetTable() {
  // Built once, at the first call, and shared by all widgets. The two Count entries have the same
  // number, 1, and are told apart by their invoke kind.
  static const DispatchTable table(
      IID_ITestWidget, u"ITestWidget", u"A widget for tests",
      {
          Member<&ITestWidget::get_Count>(u"Count", 1, INVOKE_PROPERTYGET, {Retval(u"count", VT_I4)}, u"The count"),
          Member<&ITestWidget::put_Count>(u"Count", 1, INVOKE_PROPERTYPUT, {In(nullptr, VT_I4)}, u"Sets the count"),
          Member<&ITestWidget::Add>(u"Add", 2, INVOKE_FUNC, {In(u"a", VT_I4), In(u"b", VT_I4), Retval(u"sum", VT_I4)},
                                    u"Adds two numbers"),
          Member<&ITestWidget::Fail>(u"Fail", 3, INVOKE_FUNC, {}),
          Member<&ITestWidget::Describe>(u"Describe", 4, INVOKE_FUNC,
                                         {In(u"name", VT_BSTR), In(u"loud", VT_BOOL), Retval(u"text", VT_BSTR)}),
          Member<&ITestWidget::Split>(u"Split", 5, INVOKE_FUNC,
                                      {In(u"text", VT_BSTR), Out(u"head", VT_BSTR), Out(u"rest", VT_VARIANT)}),
          Member<&ITestWidget::Peer>(u"Peer", 6, INVOKE_FUNC,
                                     {InObject(u"other", IID_ITestWidget), Retval(u"count", VT_I4)}),
      });
  return table;
}

ITestWidget* TestWidget::Make() {
  ITestWidget* widget = nullptr;
  if (FAILED(ComObjectOf<TestWidget>::Create(IID_ITestWidget, reinterpret_cast<void**>(&widget)))) std::abort();
  return widget;
}

// Each cast moves the pointer to the matching base inside the object. The result travels as void*,
// so returning plain this would give callers the wrong function table for some interfaces.
void* TestWidget::Face(REFIID iid) {
  if (iid == IID_ITestWidget || iid == IID_IDispatch) return static_cast<ITestWidget*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

HRESULT TestWidget::get_Count(int32_t* count) {
  ++calls;
  *count = count_;
  return S_OK;
}

HRESULT TestWidget::put_Count(int32_t count) {
  ++calls;
  count_ = count;
  return S_OK;
}

HRESULT TestWidget::Add(int32_t a, int32_t b, int32_t* sum) {
  ++calls;
  *sum = a + b;
  return S_OK;
}

HRESULT TestWidget::Fail() {
  ++calls;
  ComPtr<ICreateErrorInfo> created;
  CreateErrorInfo(created.Out());
  created->SetGUID(IID_ITestWidget);
  created->SetSource(kWidgetSource);
  created->SetDescription(kWidgetFailureText);
  ComPtr<IErrorInfo> info;
  created->QueryInterface(IID_IErrorInfo, info.OutVoid());
  // The information must be stored before the failure code is returned, because the caller looks
  // for it on this thread afterwards.
  SetErrorInfo(0, info.get());
  return kWidgetFailure;
}

HRESULT TestWidget::Describe(BSTR name, VARIANT_BOOL loud, BSTR* text) {
  ++calls;
  // A null BSTR counts as an empty string, so a loud call without a name gives "!".
  std::u16string described(name ? name : u"");
  if (loud) {
    for (char16_t& c : described) {
      // Only the letters a to z change, as 'a' (97) becomes 'A' (65); accented letters stay as
      // they are.
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    }
    described += u'!';
  }
  *text = SysAllocString(described.c_str());
  return S_OK;
}

HRESULT TestWidget::Split(BSTR text, BSTR* head, VARIANT* rest) {
  ++calls;
  const std::u16string whole(text ? text : u"");
  // With no space, find gives npos and min turns it into the length, so the head is the whole
  // text. For "one two three" space is 3 and after is 4, giving "one" and "two three"; for "one"
  // both are 3 and the rest is empty.
  const size_t space = std::min(whole.find(u' '), whole.size());
  *head = SysAllocStringLen(whole.data(), static_cast<uint32_t>(space));
  rest->vt = VT_BSTR;
  const size_t after = std::min(space + 1, whole.size());
  rest->bstrVal = SysAllocStringLen(whole.data() + after, static_cast<uint32_t>(whole.size() - after));
  return S_OK;
}

HRESULT TestWidget::Peer(ITestWidget* other, int32_t* count) {
  ++calls;
  if (other == nullptr) return E_POINTER;
  // When the other object is a TestWidget, this raises the shared counter a second time.
  return other->get_Count(count);
}

}  // namespace Toveld
