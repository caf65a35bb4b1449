// TestWidget: a small automation object for the COM runtime's tests: a dual
// interface of methods and a property, made the way the server's classes
// are (dispatch table, error information, an empty connection point
// container), counting its destructions and member calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/NoConnectionPoints.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"

namespace Toveld {

inline constexpr HRESULT kWidgetFailure = MakeHResult(0x80040201);
inline constexpr char16_t kWidgetSource[] = u"Toveld.TestWidget.1";
inline constexpr char16_t kWidgetFailureText[] = u"The widget is out of order";

class ITestWidget : public IDispatch {
 public:
  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT put_Count(int32_t count) = 0;
  virtual HRESULT Add(int32_t a, int32_t b, int32_t* sum) = 0;
  // Fails with kWidgetFailure, leaving error information.
  virtual HRESULT Fail() = 0;
  // "<name>" or "<NAME>!" when loud.
  virtual HRESULT Describe(BSTR name, VARIANT_BOOL loud, BSTR* text) = 0;
  // The text up to its first space into `head`, the rest as a VT_BSTR
  // into `rest`.
  virtual HRESULT Split(BSTR text, BSTR* head, VARIANT* rest) = 0;
  // The count of another widget.
  virtual HRESULT Peer(ITestWidget* other, int32_t* count) = 0;

 protected:
  ~ITestWidget() = default;
};

const DispatchTable& TestWidgetTable();

class TestWidget : public DispatchImpl<ITestWidget, &TestWidgetTable>,
                   public SupportsErrorInfoFor<IID_ITestWidget>,
                   public NoConnectionPoints {
 public:
  using PrimaryInterface = ITestWidget;

  static inline std::atomic<int> destroyed{0};
  static inline std::atomic<int> calls{0};

  // A new widget's ITestWidget, with one reference.
  static ITestWidget* Make();

  void* Face(REFIID iid);

  HRESULT get_Count(int32_t* count) override;
  HRESULT put_Count(int32_t count) override;
  HRESULT Add(int32_t a, int32_t b, int32_t* sum) override;
  HRESULT Fail() override;
  HRESULT Describe(BSTR name, VARIANT_BOOL loud, BSTR* text) override;
  HRESULT Split(BSTR text, BSTR* head, VARIANT* rest) override;
  HRESULT Peer(ITestWidget* other, int32_t* count) override;

 protected:
  ~TestWidget() { ++destroyed; }

 private:
  std::atomic<int32_t> count_{0};
};

}  // namespace Toveld
