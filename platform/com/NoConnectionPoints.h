// NoConnectionPoints: the mixin of an object that is a connection point
// container without any connection point. EnumConnectionPoints hands out a
// new enumerator with no element; FindConnectionPoint answers
// CONNECT_E_NOCONNECTION with a null result for every IID. Both answer
// E_POINTER for a null out pointer.
//
// Thread-safety: any thread; there is no state.
#pragma once

#include "platform/com/ConnectionPoints.h"

namespace Toveld {

class NoConnectionPoints : public IConnectionPointContainer {
 public:
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

 protected:
  ~NoConnectionPoints() = default;
};

}  // namespace Toveld
