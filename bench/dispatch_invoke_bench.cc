// Late-bound calls: one million IDispatch::Invoke property gets of a long
// through a dispatch table, on one thread and shared among eight threads
// calling one object (the server's objects are free-threaded).
//
//   dispatch_invoke_bench
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchImpl.h"

namespace Toveld {
namespace {

// {5D0C7A51-3B0E-4C52-9E58-2A4F0B8C6D11}
constexpr IID IID_IGauge = {0x5D0C7A51, 0x3B0E, 0x4C52, {0x9E, 0x58, 0x2A, 0x4F, 0x0B, 0x8C, 0x6D, 0x11}};

class IGauge : public IDispatch {
 public:
  virtual HRESULT get_Level(int32_t* level) = 0;

 protected:
  // Protected and non-virtual, so no caller can delete the object through an interface pointer; it
  // ends by its reference count.
  ~IGauge() = default;
};

const DispatchTable& GaugeTable() {
  // Built once, on the first call, which the language makes safe among threads. Level has dispatch
  // identifier 1, the number GetLevels passes to Invoke, and its VT_I4 return value is what
  // GetLevels reads from lVal.
  static const DispatchTable table(IID_IGauge, u"IGauge", nullptr,
                                   {Member<&IGauge::get_Level>(u"Level", 1, INVOKE_PROPERTYGET,
                                                               {Retval(u"level", VT_I4)})});
  return table;
}

class Gauge : public DispatchImpl<IGauge, &GaugeTable> {
 public:
  using PrimaryInterface = IGauge;
  // Both identifiers get the same IGauge pointer, which also serves as an IDispatch because IGauge
  // derives from it; other identifiers get null.
  void* Face(REFIID iid) { return iid == IID_IGauge || iid == IID_IDispatch ? static_cast<IGauge*>(this) : nullptr; }
  HRESULT get_Level(int32_t* level) override {
    *level = 42;
    return S_OK;
  }

 protected:
  ~Gauge() = default;
};

void GetLevels(IDispatch* gauge, int calls) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  for (int i = 0; i < calls; ++i) {
    // Comparing with 42 catches a call that reports S_OK without delivering the value. A long owns
    // no memory, so result is reused without being cleared.
    if (gauge->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr) != S_OK ||
        result.lVal != 42) {
      std::fprintf(stderr, "Invoke failed\n");
      std::exit(1);
    }
  }
}

}  // namespace
}  // namespace Toveld

int main() {
  using namespace Toveld;
  constexpr int kCalls = 1000000;
  ComPtr<IDispatch> gauge;
  if (ComObjectOf<Gauge>::Create(IID_IDispatch, gauge.OutVoid()) != S_OK) return 1;
  for (int threads : {1, 8}) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    // The calls are split evenly: 8 threads make 125,000 each. A thread count that does not divide
    // kCalls would make the printed total wrong. The raw pointer suffices because gauge outlives
    // the joins below.
    for (int t = 0; t < threads; ++t) workers.emplace_back(GetLevels, gauge.get(), kCalls / threads);
    for (std::thread& worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Invoke property get, %d thread(s): %d calls in %.3f s, %.0f calls/s\n", threads, kCalls, seconds,
                kCalls / seconds);
  }
  return 0;
}
