/*
 * Builds a COM error object from the interface, source and message and makes it the calling
 * thread's error information; the HRESULT passed in comes back unchanged whether or not that
 * succeeds.
 */
#include "server/com/MemberFrame.h"

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

namespace Toveld {

HRESULT ReportMemberError(const IID& iid, const char16_t* source, const WString& description, HRESULT result) {
  ComPtr<ICreateErrorInfo> created;
  if (FAILED(CreateErrorInfo(created.Out()))) return result;
  created->SetGUID(iid);
  if (source != nullptr) created->SetSource(source);
  created->SetDescription(description.c_str());
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(created->QueryInterface(IID_IErrorInfo, info.OutVoid()))) SetErrorInfo(0, info.get());
  return result;
}

}  // namespace Toveld
