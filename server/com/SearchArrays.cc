/*
 * Turns vectors from the search core into SAFEARRAYs for COM clients. Each builder allocates an
 * array of its final size, fills it element by element and releases it to the caller at the end.
 * Until then an ArrayHolder owns it, so an exception from a put frees the partly filled array.
 * SafeArrayPutElement stores copies, which is why the helpers free their own strings and inner
 * arrays after each put.
 */
#include "server/com/SearchArrays.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "platform/automation/Variant.h"
#include "server/com/ComError.h"

namespace Toveld {

namespace {

// A new zero-filled array of `vt` with the element counts `sizes`.
SAFEARRAY* NewArray(VARTYPE vt, std::initializer_list<size_t> sizes) {
  // There is room for two bounds, so callers pass one or two sizes.
  SAFEARRAYBOUND bounds[2] = {};
  uint32_t dims = 0;
  // Bounds are filled in the order given: {5, 3} makes 5 rows of 3 columns, matching the {row,
  // column} indices used for the puts.
  for (const size_t size : sizes) bounds[dims++] = {static_cast<uint32_t>(size), 0};
  SAFEARRAY* array = SafeArrayCreate(vt, dims, bounds);
  if (array == nullptr) throw ComError{E_OUTOFMEMORY};
  return array;
}

// Frees the array unless it is released to the caller.
class ArrayHolder {
 public:
  explicit ArrayHolder(SAFEARRAY* array) : array_(array) {}
  ~ArrayHolder() { SafeArrayDestroy(array_); }
  ArrayHolder(const ArrayHolder&) = delete;
  ArrayHolder& operator=(const ArrayHolder&) = delete;
  SAFEARRAY* get() const { return array_; }
  // Leaves null behind, so the destructor no longer reaches the array that the caller now owns.
  SAFEARRAY* Release() { return std::exchange(array_, nullptr); }

 private:
  SAFEARRAY* array_;
};

// Puts `value` (a VARIANT the array copies) at (row, column) or at row.
void PutVariant(SAFEARRAY* array, std::initializer_list<int32_t> indices, const VARIANT& value) {
  ThrowIfFailed(SafeArrayPutElement(array, std::data(indices), &value));
}

void PutText(SAFEARRAY* array, std::initializer_list<int32_t> indices, const WString& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(text.c_str());
  if (value.bstrVal == nullptr) throw ComError{E_OUTOFMEMORY};
  const HRESULT put = SafeArrayPutElement(array, std::data(indices), &value);
  // The array holds its own copy by now. Clearing before the check frees the local string even
  // when the put failed.
  VariantClear(&value);
  ThrowIfFailed(put);
}

void PutNumber(SAFEARRAY* array, std::initializer_list<int32_t> indices, int32_t number) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = number;
  // A number owns no memory, so unlike a text it needs no VariantClear.
  PutVariant(array, indices, value);
}

// Puts `inner` (which the array copies; `inner` is freed) as VT_ARRAY|VT_VARIANT.
void PutArray(SAFEARRAY* array, std::initializer_list<int32_t> indices, SAFEARRAY* inner) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_ARRAY | VT_VARIANT;
  value.parray = inner;
  const HRESULT put = SafeArrayPutElement(array, std::data(indices), &value);
  // Destroys the inner array with everything nested in it, on success as well as on failure, so
  // callers must not use it afterwards.
  VariantClear(&value);
  ThrowIfFailed(put);
}

// One row per topic found: name, id and document count. No topics give an array of 0 rows, not a
// null pointer.
SAFEARRAY* TopicsFound(const std::vector<TopicInformation>& topics) {
  ArrayHolder array(NewArray(VT_VARIANT, {topics.size(), 3}));
  for (size_t j = 0; j < topics.size(); ++j) {
    const auto row = static_cast<int32_t>(j);
    PutText(array.get(), {row, 0}, topics[j].name);
    PutNumber(array.get(), {row, 1}, topics[j].topicId);
    PutNumber(array.get(), {row, 2}, topics[j].documentCount);
  }
  return array.Release();
}

// Stands in for a dimension that has no list of its own, so the client still gets an array in that
// cell.
const std::vector<TopicInformation> kNoTopics;

}  // namespace

SAFEARRAY* StringArray(const std::vector<WString>& texts) {
  ArrayHolder array(NewArray(VT_BSTR, {texts.size()}));
  for (size_t i = 0; i < texts.size(); ++i) {
    BSTR text = SysAllocString(texts[i].c_str());
    if (text == nullptr) throw ComError{E_OUTOFMEMORY};
    const int32_t index = static_cast<int32_t>(i);
    // For VT_BSTR elements the call takes the BSTR itself, not a pointer to it as for the VARIANT
    // arrays.
    const HRESULT put = SafeArrayPutElement(array.get(), &index, text);
    SysFreeString(text);
    ThrowIfFailed(put);
  }
  return array.Release();
}

// Differs from StringArray in its element type: each text is wrapped in a VARIANT.
SAFEARRAY* WordArray(const std::vector<WString>& texts) {
  ArrayHolder array(NewArray(VT_VARIANT, {texts.size()}));
  for (size_t i = 0; i < texts.size(); ++i) PutText(array.get(), {static_cast<int32_t>(i)}, texts[i]);
  return array.Release();
}

SAFEARRAY* NameIdArray(const std::vector<TopicInformation>& topics) {
  ArrayHolder array(NewArray(VT_VARIANT, {topics.size(), 2}));
  for (size_t j = 0; j < topics.size(); ++j) {
    const auto row = static_cast<int32_t>(j);
    PutText(array.get(), {row, 0}, topics[j].name);
    PutNumber(array.get(), {row, 1}, topics[j].topicId);
  }
  return array.Release();
}

SAFEARRAY* ShortArray(const std::vector<int32_t>& numbers) {
  ArrayHolder array(NewArray(VT_VARIANT, {numbers.size()}));
  for (size_t i = 0; i < numbers.size(); ++i) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I2;
    // Keeps the low 16 bits, so 70000 becomes 4464.
    value.iVal = static_cast<int16_t>(numbers[i]);
    PutVariant(array.get(), {static_cast<int32_t>(i)}, value);
  }
  return array.Release();
}

// The names decide the number of rows, and the other two lists are matched to them by index. With
// 3 names but only 2 result lists, the last row gets an array of 0 rows for its found topics.
SAFEARRAY* TopicArray(const SearchResultSet& results) {
  const size_t count = results.topicNames.size();
  ArrayHolder array(NewArray(VT_VARIANT, {count, 3}));
  for (size_t i = 0; i < count; ++i) {
    const auto row = static_cast<int32_t>(i);
    PutText(array.get(), {row, 0}, results.topicNames[i]);
    // The inner array is complete before PutArray takes it over. If building it throws, the holder
    // still frees the outer array.
    PutArray(array.get(), {row, 1}, TopicsFound(i < results.topicsResults.size() ? results.topicsResults[i] : kNoTopics));
    PutArray(array.get(), {row, 2},
             NameIdArray(i < results.topicsSelected.size() ? results.topicsSelected[i] : kNoTopics));
  }
  return array.Release();
}

// A cluster without words still takes its element, as an array of length 0, so indices match those
// of the result set.
SAFEARRAY* ClusterArray(const SearchResultSet& results) {
  ArrayHolder array(NewArray(VT_VARIANT, {results.clusters.size()}));
  for (size_t i = 0; i < results.clusters.size(); ++i) {
    PutArray(array.get(), {static_cast<int32_t>(i)}, WordArray(results.clusters[i]));
  }
  return array.Release();
}

}  // namespace Toveld
