// ErrorInfo: the error information of OLE Automation, which a failing
// member leaves on its thread for the caller to read.
//
// CreateErrorInfo makes an empty error object to fill through
// ICreateErrorInfo; SetErrorInfo makes an object the calling thread's
// current error information (null clears it); GetErrorInfo takes it away:
// the caller receives it (S_OK) and the thread has none left, or receives
// null (S_FALSE) when there is none. Each thread has its own.
//
// Thread-safety: the functions from any thread, each on its own thread's
// information. An error object is filled by one thread before it is set
// and only read afterwards.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"
#include "platform/automation/Bstr.h"

namespace Toveld {

// {1CF2B120-547D-101B-8E65-08002B2BD119}
inline constexpr IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// {22F03340-547D-101B-8E65-08002B2BD119}
inline constexpr IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B,
                                             {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// The getters hand out new strings (null for a field never set) that the
// caller frees.
class IErrorInfo : public IUnknown {
 public:
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT GetHelpContext(uint32_t* helpContext) = 0;

 protected:
  ~IErrorInfo() = default;
};

// The setters copy their text (null: no text).
class ICreateErrorInfo : public IUnknown {
 public:
  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(const char16_t* source) = 0;
  virtual HRESULT SetDescription(const char16_t* description) = 0;
  virtual HRESULT SetHelpFile(const char16_t* helpFile) = 0;
  virtual HRESULT SetHelpContext(uint32_t helpContext) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};

// A new empty error object, with one reference. E_POINTER for a null out
// pointer; E_OUTOFMEMORY.
HRESULT CreateErrorInfo(ICreateErrorInfo** info);
// `reserved` must be 0.
HRESULT SetErrorInfo(uint32_t reserved, IErrorInfo* info);
HRESULT GetErrorInfo(uint32_t reserved, IErrorInfo** info);

}  // namespace Toveld
