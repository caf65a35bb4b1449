// SupportErrorInfo: ISupportErrorInfo, by which an object tells whether
// the members of one of its interfaces leave error information on failure,
// and SupportsErrorInfoFor<iid>, the mixin of an object whose own interface
// `iid` does (S_OK for it, S_FALSE for every other IID).
#pragma once

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"

namespace Toveld {

// {DF0B3D60-548F-101B-8E65-08002B2BD119}
inline constexpr IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B,
                                              {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

class ISupportErrorInfo : public IUnknown {
 public:
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

template <const IID& kIid>
class SupportsErrorInfoFor : public ISupportErrorInfo {
 public:
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == kIid ? S_OK : S_FALSE; }

 protected:
  ~SupportsErrorInfoFor() = default;
};

}  // namespace Toveld
