// ScriptedFilter: the IFilter of a FilterScript: its steps, in order, as
// chunks (text and values), result codes and exceptions, then
// FILTER_E_END_OF_CHUNKS.
//
// Thread-safety: one thread uses a filter.
#pragma once

#include <memory>

#include "platform/filtering/Filter.h"
#include "platform/filtering/query/Counted.h"
#include "platform/filtering/query/FilterScript.h"

namespace Toveld {

class ScriptedFilter final : public Counted<IFilter, IID_IFilter> {
 public:
  explicit ScriptedFilter(std::shared_ptr<const FilterScript> script) : script_(std::move(script)) {}

  // The script's init code.
  HRESULT Init(uint32_t flags, uint32_t attributeCount, const FULLPROPSPEC* attributes,
               uint32_t* outFlags) override;
  HRESULT GetChunk(STAT_CHUNK* chunk) override;
  HRESULT GetText(uint32_t* length, char16_t* buffer) override;
  HRESULT GetValue(PROPVARIANT** value) override;
  // E_NOTIMPL.
  HRESULT BindRegion(FILTERREGION region, REFIID iid, void** object) override;

 private:
  ~ScriptedFilter() override = default;

  // The current step when it is a chunk of `kind`; null otherwise.
  const FilterStep* Current(FilterStep::Kind kind) const;

  const std::shared_ptr<const FilterScript> script_;
  size_t next_ = 0;         // the step the next GetChunk takes
  bool inChunk_ = false;    // a chunk step is current (next_ - 1)
  size_t textOffset_ = 0;   // units of the current text given out
  bool valueGiven_ = false;  // the current value was given out
};

}  // namespace Toveld
