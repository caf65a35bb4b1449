/*
 * Serves containers that have nothing to connect to: enumeration yields an object that is at its
 * end from the start, and a search fails.
 */
#include "platform/com/NoConnectionPoints.h"

#include "platform/com/ComObject.h"

namespace Toveld {
namespace {

// Declared ahead because Clone needs it, while its body needs the complete class.
HRESULT MakeEmptyEnumerator(IEnumConnectionPoints** points);

class EmptyEnumerator : public IEnumConnectionPoints {
 public:
  using PrimaryInterface = IEnumConnectionPoints;

  void* Face(REFIID iid) {
    return iid == IID_IEnumConnectionPoints ? static_cast<IEnumConnectionPoints*>(this) : nullptr;
  }

  HRESULT Next(uint32_t count, IConnectionPoint**, uint32_t* fetched) override {
    // S_FALSE means fewer elements than asked for, so only a request for 0 is fully met.
    if (fetched != nullptr) *fetched = 0;
    return count == 0 ? S_OK : S_FALSE;
  }
  HRESULT Skip(uint32_t count) override { return count == 0 ? S_OK : S_FALSE; }
  HRESULT Reset() override { return S_OK; }
  // There is no position to copy, so a new enumerator equals this one.
  HRESULT Clone(IEnumConnectionPoints** copy) override { return MakeEmptyEnumerator(copy); }

 protected:
  ~EmptyEnumerator() = default;
};

HRESULT MakeEmptyEnumerator(IEnumConnectionPoints** points) {
  return ComObjectOf<EmptyEnumerator>::Create(IID_IEnumConnectionPoints, reinterpret_cast<void**>(points));
}

}  // namespace

HRESULT NoConnectionPoints::EnumConnectionPoints(IEnumConnectionPoints** points) {
  return MakeEmptyEnumerator(points);
}

HRESULT NoConnectionPoints::FindConnectionPoint(REFIID, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  return CONNECT_E_NOCONNECTION;
}

}  // namespace Toveld
