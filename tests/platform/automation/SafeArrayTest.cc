/*
 * Runs the SAFEARRAY calls on arrays of variants, bytes, strings and records. Each test creates an
 * array, fills it through SafeArrayPutElement or through the pointer from SafeArrayAccessData,
 * reads it back and destroys it. Putting an element stores a copy, so a test still frees what it
 * put, while a string written straight into locked storage belongs to the array. Direct access
 * holds a lock that must be given back before the array can be destroyed.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/automation/Bstr.h"
#include "platform/automation/RecordInfo.h"
#include "platform/automation/SafeArray.h"
#include "platform/automation/TableRecordInfo.h"
#include "platform/automation/Variant.h"

namespace Toveld {
namespace {

struct NamedNumber {
  BSTR name;
  int32_t number;
};

// The caller owns the returned reference and must release it. The offsets tell the record
// description where the string lies, which lets record arrays free it.
IRecordInfo* NamedNumberInfo() {
  IRecordInfo* info = nullptr;
  EXPECT_EQ(TableRecordInfo::Create({}, sizeof(NamedNumber),
                                    {{RecordFieldKind::Bstr, offsetof(NamedNumber, name)},
                                     {RecordFieldKind::Long, offsetof(NamedNumber, number)}},
                                    &info),
            S_OK);
  return info;
}

TEST(SafeArrayTest, TwoDimensionsAreIndexedRowThenColumn) {
  // Each bound is an element count followed by a lower bound: three rows and two columns, both
  // counted from 0.
  const SAFEARRAYBOUND bounds[] = {{3, 0}, {2, 0}};
  SAFEARRAY* table = SafeArrayCreate(VT_VARIANT, 2, bounds);
  ASSERT_NE(table, nullptr);
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t column = 0; column < 2; ++column) {
      VARIANT cell;
      VariantInit(&cell);
      cell.vt = VT_I4;
      cell.lVal = row * 10 + column;
      const int32_t at[] = {row, column};
      ASSERT_EQ(SafeArrayPutElement(table, at, &cell), S_OK);
    }
  }
  int32_t bound;
  // Dimensions are numbered from 1, and the upper bound is lower bound plus count minus one: 0 + 3
  // - 1 = 2.
  ASSERT_EQ(SafeArrayGetUBound(table, 1, &bound), S_OK);
  EXPECT_EQ(bound, 2);
  ASSERT_EQ(SafeArrayGetUBound(table, 2, &bound), S_OK);
  EXPECT_EQ(bound, 1);
  ASSERT_EQ(SafeArrayGetLBound(table, 2, &bound), S_OK);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(SafeArrayGetLBound(table, 3, &bound), DISP_E_BADINDEX);
  VARIANT cell;
  const int32_t at[] = {2, 1};
  ASSERT_EQ(SafeArrayGetElement(table, at, &cell), S_OK);
  EXPECT_EQ(cell.lVal, 21);
  // Row 3 is one past the upper bound of 2.
  const int32_t outside[] = {3, 0};
  EXPECT_EQ(SafeArrayGetElement(table, outside, &cell), DISP_E_BADINDEX);
  // The row varies fastest in memory.
  EXPECT_EQ(static_cast<VARIANT*>(table->pvData)[1].lVal, 10);
  EXPECT_EQ(SafeArrayDestroy(table), S_OK);
}

TEST(SafeArrayTest, AccessPairsWithUnaccessAndLocksTheArray) {
  const SAFEARRAYBOUND bound = {4, 1};
  SAFEARRAY* bytes = SafeArrayCreate(VT_UI1, 1, &bound);
  void* data;
  ASSERT_EQ(SafeArrayAccessData(bytes, &data), S_OK);
  // Offsets into the raw data start at 0 whatever the lower bound is, so offset 3 is the element
  // with index 1 + 3 = 4.
  static_cast<uint8_t*>(data)[3] = 7;
  // The refused destroy leaves the array whole; the calls below go on using it.
  EXPECT_EQ(SafeArrayDestroy(bytes), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(bytes), S_OK);
  // The one lock was already given back, so a second unaccess has nothing to undo.
  EXPECT_EQ(SafeArrayUnaccessData(bytes), E_UNEXPECTED);
  uint8_t last = 0;
  const int32_t index = 4;  // lower bound 1
  ASSERT_EQ(SafeArrayGetElement(bytes, &index, &last), S_OK);
  EXPECT_EQ(last, 7);
  EXPECT_EQ(SafeArrayDestroy(bytes), S_OK);
}

TEST(SafeArrayTest, DestroyFreesEveryStringAndNestedArray) {
  // Checked by the leak sanitizer: nothing below may be left behind.
  const SAFEARRAYBOUND bound = {2, 0};
  SAFEARRAY* outer = SafeArrayCreate(VT_VARIANT, 1, &bound);
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"text");
  int32_t index = 0;
  ASSERT_EQ(SafeArrayPutElement(outer, &index, &text), S_OK);
  VariantClear(&text);
  VARIANT nested;
  VariantInit(&nested);
  nested.vt = VT_ARRAY | VT_BSTR;
  // The variant owns this array, and clearing it below destroys the array; the outer array has its
  // own copy by then.
  nested.parray = SafeArrayCreate(VT_BSTR, 1, &bound);
  BSTR inner = SysAllocString(u"inner");
  // For strings the BSTR itself is passed, not the address of the variable that holds it.
  ASSERT_EQ(SafeArrayPutElement(nested.parray, &index, inner), S_OK);
  SysFreeString(inner);
  index = 1;
  ASSERT_EQ(SafeArrayPutElement(outer, &index, &nested), S_OK);
  VariantClear(&nested);
  EXPECT_EQ(SafeArrayDestroy(outer), S_OK);
}

TEST(SafeArrayTest, RecordArraysStartZeroFilledAndEmptyIsNotNull) {
  IRecordInfo* info = NamedNumberInfo();
  const SAFEARRAYBOUND none = {0, 0};
  SAFEARRAY* empty = SafeArrayCreateEx(VT_RECORD, 1, &none, info);
  ASSERT_NE(empty, nullptr);
  int32_t upper;
  ASSERT_EQ(SafeArrayGetUBound(empty, 1, &upper), S_OK);
  // With no elements the upper bound falls below the lower one: 0 + 0 - 1 = -1.
  EXPECT_EQ(upper, -1);
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);

  const SAFEARRAYBOUND three = {3, 0};
  SAFEARRAY* records = SafeArrayCreateEx(VT_RECORD, 1, &three, info);
  info->Release();  // the array holds its own reference
  NamedNumber* pairs;
  ASSERT_EQ(SafeArrayAccessData(records, reinterpret_cast<void**>(&pairs)), S_OK);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pairs[i].name, nullptr);
    EXPECT_EQ(pairs[i].number, 0);
  }
  // Written directly, the string now belongs to the array, and SafeArrayDestroy has to free it.
  pairs[2].name = SysAllocString(u"owned");
  ASSERT_EQ(SafeArrayUnaccessData(records), S_OK);
  IRecordInfo* held;
  ASSERT_EQ(SafeArrayGetRecordInfo(records, &held), S_OK);
  NamedNumber single = {SysAllocString(u"single"), 4};
  ASSERT_EQ(held->RecordClear(&single), S_OK);
  EXPECT_EQ(single.name, nullptr);
  held->Release();
  EXPECT_EQ(SafeArrayDestroy(records), S_OK);
}

TEST(SafeArrayTest, RefusesTypesAndDimensionsItDoesNotHold) {
  const SAFEARRAYBOUND bounds[] = {{1, 0}, {1, 0}, {1, 0}};
  // The bounds are valid in all four calls, so the refusal comes from the dimension count or the
  // element type. VT_RECORD fails here because SafeArrayCreate is given no record description.
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 3, bounds), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 0, bounds), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_RECORD, 1, bounds), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_DATE, 1, bounds), nullptr);
}

}  // namespace
}  // namespace Toveld
