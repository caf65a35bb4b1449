/*
 * Plays a script's steps back through the IFilter calls. GetChunk moves on by one step and makes a
 * text or value step the current one. GetText and GetValue then serve that step, and their
 * progress starts over at each chunk.
 */
#include "platform/filtering/query/ScriptedFilter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/filtering/TaskMemory.h"

namespace Toveld {

HRESULT ScriptedFilter::Init(uint32_t, uint32_t, const FULLPROPSPEC*, uint32_t* outFlags) {
  if (outFlags) *outFlags = 0;
  return script_->init;
}

HRESULT ScriptedFilter::GetChunk(STAT_CHUNK* chunk) {
  if (chunk == nullptr) return E_POINTER;
  // Cleared first, so that after the end, a code step or an exception the previous chunk's text or
  // value is not served again.
  inChunk_ = false;
  if (next_ >= script_->steps.size()) return FILTER_E_END_OF_CHUNKS;
  // Consumed before it is looked at, so a code or throw step is reported once and the next call
  // goes on to the step after it.
  const size_t index = next_++;
  const FilterStep& step = script_->steps[index];
  switch (step.kind) {
    case FilterStep::Kind::Code: return step.code;
    case FilterStep::Kind::Throw: throw std::runtime_error("scripted filter failure");
    case FilterStep::Kind::Text:
    case FilterStep::Kind::Value: break;
  }
  std::memset(chunk, 0, sizeof(STAT_CHUNK));
  // Ids follow the step's place in the script, not a count of chunks: the steps text, code, value
  // give ids 1 and 3.
  chunk->idChunk = static_cast<uint32_t>(index + 1);
  chunk->breakType = CHUNK_EOP;
  chunk->attribute.psProperty.ulKind = PRSPEC_PROPID;
  if (step.kind == FilterStep::Kind::Text) {
    chunk->flags = CHUNK_TEXT;
    chunk->attribute.guidPropSet = PSGUID_STORAGE;
    chunk->attribute.psProperty.propid = PID_STG_CONTENTS;
  } else {
    chunk->flags = CHUNK_VALUE;
    chunk->attribute.guidPropSet = FMTID_SummaryInformation;
    chunk->attribute.psProperty.propid = step.property;
  }
  inChunk_ = true;
  textOffset_ = 0;
  valueGiven_ = false;
  return S_OK;
}

const FilterStep* ScriptedFilter::Current(FilterStep::Kind kind) const {
  if (!inChunk_) return nullptr;
  // Cannot go below zero: inChunk_ is set only after GetChunk has raised next_ past the step.
  const FilterStep& step = script_->steps[next_ - 1];
  return step.kind == kind ? &step : nullptr;
}

HRESULT ScriptedFilter::GetText(uint32_t* length, char16_t* buffer) {
  if (length == nullptr || buffer == nullptr) return E_POINTER;
  const FilterStep* step = Current(FilterStep::Kind::Text);
  if (step == nullptr) {
    *length = 0;
    return FILTER_E_NO_TEXT;
  }
  const size_t left = step->text.size() - textOffset_;
  if (left == 0) {
    *length = 0;
    return FILTER_E_NO_MORE_TEXT;
  }
  // Lengths are in char16_t units and no terminator is added. With 10 units of text and room for
  // 4, three calls give 4, 4 and 2, the last with FILTER_S_LAST_TEXT.
  const size_t units = std::min<size_t>(left, *length);
  std::memcpy(buffer, step->text.data() + textOffset_, units * sizeof(char16_t));
  textOffset_ += units;
  *length = static_cast<uint32_t>(units);
  return textOffset_ == step->text.size() ? FILTER_S_LAST_TEXT : S_OK;
}

HRESULT ScriptedFilter::GetValue(PROPVARIANT** value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  const FilterStep* step = Current(FilterStep::Kind::Value);
  if (step == nullptr) return FILTER_E_NO_VALUES;
  if (valueGiven_) return FILTER_E_NO_MORE_VALUES;
  auto* copy = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  if (!step->value.CopyTo(*copy)) {
    CoTaskMemFree(copy);
    return E_OUTOFMEMORY;
  }
  // Set only once the copy is whole, so a call that ran out of memory can be repeated.
  valueGiven_ = true;
  *value = copy;
  return S_OK;
}

HRESULT ScriptedFilter::BindRegion(FILTERREGION, REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOTIMPL;
}

}  // namespace Toveld
