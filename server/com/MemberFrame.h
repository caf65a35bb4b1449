// MemberFrame: the error frame of a COM member: no exception leaves the
// member, and a failure leaves error information on the calling thread.
//
// RunMember runs `body` (which returns the member's HRESULT on a normal
// return). A ServerRuntimeError with code c becomes 0x80040000 | (c +
// 0x200) (code -1 gives 0x800401FF, 0 gives 0x80040200) with its message;
// anything else DISP_E_EXCEPTION with "An unknown error has occured". The
// error information carries `iid` (the class's own interface), `source`
// (its ProgID; null for a class without one) and the message.
//
// Thread-safety: any thread; the error information is the thread's own.
#pragma once

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Text.h"

namespace Toveld {

inline constexpr char16_t kUnknownErrorText[] = u"An unknown error has occured";

// The HRESULT of a ServerRuntimeError code.
constexpr HRESULT ServerErrorResult(int32_t code) {
  return MakeHResult(0x80040000u | static_cast<uint32_t>(code + 0x200));
}

// Sets the thread's error information and returns `result`.
HRESULT ReportMemberError(const IID& iid, const char16_t* source, const WString& description, HRESULT result);

template <typename Body>
HRESULT RunMember(const IID& iid, const char16_t* source, Body&& body) noexcept {
  try {
    return body();
  } catch (const ServerRuntimeError& error) {
    return ReportMemberError(iid, source, error.message, ServerErrorResult(error.code));
  } catch (...) {
    try {
      return ReportMemberError(iid, source, kUnknownErrorText, DISP_E_EXCEPTION);
    } catch (...) {
      return DISP_E_EXCEPTION;
    }
  }
}

}  // namespace Toveld
