/*
 * Keeps one error object per thread and supplies the object that holds the texts. One object has
 * two faces: it is filled through ICreateErrorInfo and read through IErrorInfo. Setting and
 * getting move only a counted reference in and out of the thread's slot; the object itself has no
 * lock.
 */
#include "platform/com/ErrorInfo.h"

#include <optional>
#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

namespace Toveld {
namespace {

class ErrorObject : public IErrorInfo, public ICreateErrorInfo {
 public:
  using PrimaryInterface = IErrorInfo;

  // The casts matter: the two bases lie at different addresses, and the caller uses the void
  // pointer as the interface it asked for.
  void* Face(REFIID iid) {
    if (iid == IID_IErrorInfo) return static_cast<IErrorInfo*>(this);
    if (iid == IID_ICreateErrorInfo) return static_cast<ICreateErrorInfo*>(this);
    return nullptr;
  }

  HRESULT GetGUID(GUID* guid) override {
    if (guid == nullptr) return E_POINTER;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return Hand(source_, source); }
  HRESULT GetDescription(BSTR* description) override { return Hand(description_, description); }
  HRESULT GetHelpFile(BSTR* helpFile) override { return Hand(helpFile_, helpFile); }
  HRESULT GetHelpContext(uint32_t* helpContext) override {
    if (helpContext == nullptr) return E_POINTER;
    *helpContext = helpContext_;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(const char16_t* source) override { return Keep(source, source_); }
  HRESULT SetDescription(const char16_t* description) override { return Keep(description, description_); }
  HRESULT SetHelpFile(const char16_t* helpFile) override { return Keep(helpFile, helpFile_); }
  HRESULT SetHelpContext(uint32_t helpContext) override {
    helpContext_ = helpContext;
    return S_OK;
  }

 protected:
  ~ErrorObject() = default;

 private:
  using Field = std::optional<std::u16string>;

  // An unset field gives null with S_OK, while a field set to empty text gives an allocated string
  // of length 0.
  static HRESULT Hand(const Field& field, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!field) return S_OK;
    *out = SysAllocStringLen(field->data(), static_cast<uint32_t>(field->size()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }

  // The new text is built before it replaces the old, so running out of memory leaves the field
  // unchanged.
  static HRESULT Keep(const char16_t* text, Field& field) {
    try {
      field = text ? Field(text) : std::nullopt;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  GUID guid_{};
  Field source_;
  Field description_;
  Field helpFile_;
  uint32_t helpContext_ = 0;
};

// The calling thread's current error information.
thread_local ComPtr<IErrorInfo> current;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  return ComObjectOf<ErrorObject, ModuleLocking::None>::Create(IID_ICreateErrorInfo, reinterpret_cast<void**>(info));
}

HRESULT SetErrorInfo(uint32_t reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  // Taken before the old reference is dropped, so setting the object that is already current does
  // not destroy it.
  if (info != nullptr) info->AddRef();
  current = ComPtr<IErrorInfo>(info);
  return S_OK;
}

HRESULT GetErrorInfo(uint32_t reserved, IErrorInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  if (!current) return S_FALSE;
  *info = current.get();
  (*info)->AddRef();
  // Only after the caller's AddRef, since the thread's reference may be the last.
  current.Reset();
  return S_OK;
}

}  // namespace Toveld
