// ConnectionPoints: IConnectionPointContainer, through which a client finds
// the event sources of an object, and IEnumConnectionPoints, the list of
// them. This system raises no events: its containers hold no connection
// point (NoConnectionPoints), so IConnectionPoint itself is only named.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"

namespace Toveld {

class IConnectionPoint;

// {B196B284-BAB4-101A-B69C-00AA00341D07}
inline constexpr IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A,
                                                      {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
// {B196B285-BAB4-101A-B69C-00AA00341D07}
inline constexpr IID IID_IEnumConnectionPoints = {0xB196B285, 0xBAB4, 0x101A,
                                                  {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

class IEnumConnectionPoints : public IUnknown {
 public:
  // Up to `count` connection points into `points`; `*fetched` (may be null)
  // says how many. S_OK when `count` were given, S_FALSE when fewer.
  virtual HRESULT Next(uint32_t count, IConnectionPoint** points, uint32_t* fetched) = 0;
  // S_OK when `count` were skipped, S_FALSE when fewer remained.
  virtual HRESULT Skip(uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  // A new enumerator at the same place.
  virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;

 protected:
  ~IEnumConnectionPoints() = default;
};

class IConnectionPointContainer : public IUnknown {
 public:
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  // The connection point of the event interface `iid`;
  // CONNECT_E_NOCONNECTION (null `*point`) when there is none.
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

}  // namespace Toveld
