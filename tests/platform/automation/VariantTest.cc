/*
 * Checks BSTR length handling, deep copying of variants that hold arrays, and conversion between
 * variant types. The copy tests clear the copy first and then read the original, so storage shared
 * between the two would show up. The conversion test walks a table of source, wanted type and
 * expected outcome, with small builder functions making the variants and one comparison function
 * judging the result. Strings in those variants are allocated, so whoever receives a variant
 * clears it.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/automation/Bstr.h"
#include "platform/automation/RecordInfo.h"
#include "platform/automation/SafeArray.h"
#include "platform/automation/TableRecordInfo.h"
#include "platform/automation/Variant.h"
#include "tests/support/BstrText.h"

namespace Toveld {
namespace {

using Testing::BstrText;

TEST(BstrTest, KeepsEmbeddedNulsAndTreatsNullAsEmpty) {
  const char16_t units[] = {u'a', 0, u'b'};
  BSTR text = SysAllocStringLen(units, 3);
  ASSERT_NE(text, nullptr);
  // The length counts all three units; the nul in the middle does not end the string.
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(BstrText(text), std::u16string(units, 3));
  // A terminating nul follows the counted units and is not part of the length.
  EXPECT_EQ(text[3], 0);
  SysFreeString(text);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

struct RecordPair {
  BSTR name;
  int32_t number;
};

// Hands the caller a reference to release. An array made with the description holds its own.
IRecordInfo* RecordPairInfo() {
  IRecordInfo* info = nullptr;
  const GUID guid = {0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(TableRecordInfo::Create(guid, sizeof(RecordPair),
                                    {{RecordFieldKind::Bstr, offsetof(RecordPair, name)},
                                     {RecordFieldKind::Long, offsetof(RecordPair, number)}},
                                    &info),
            S_OK);
  return info;
}

// Makes a one-dimensional array counted from 0. The last argument carries the record description
// for VT_RECORD and stays null for the other element types.
SAFEARRAY* Vector(VARTYPE vt, uint32_t count, void* extra = nullptr) {
  const SAFEARRAYBOUND bound = {count, 0};
  return SafeArrayCreateEx(vt, 1, &bound, extra);
}

TEST(VariantTest, CopyOfABstrArrayIsDeep) {
  VARIANT original;
  VariantInit(&original);
  original.vt = VT_ARRAY | VT_BSTR;
  original.parray = Vector(VT_BSTR, 2);
  for (int32_t i = 0; i < 2; ++i) {
    BSTR text = SysAllocString(i == 0 ? u"first" : u"second");
    ASSERT_EQ(SafeArrayPutElement(original.parray, &i, text), S_OK);
    // The array took a copy, so the local string is freed on every pass.
    SysFreeString(text);
  }
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
  ASSERT_NE(copy.parray, original.parray);
  // Clearing the copy frees its strings. If the two arrays shared them, the read from the original
  // below would touch freed memory.
  ASSERT_EQ(VariantClear(&copy), S_OK);
  int32_t index = 1;
  BSTR second = nullptr;
  ASSERT_EQ(SafeArrayGetElement(original.parray, &index, &second), S_OK);
  EXPECT_EQ(BstrText(second), u"second");
  // SafeArrayGetElement returned a fresh copy of the string, which the test must free.
  SysFreeString(second);
  VariantClear(&original);
}

TEST(VariantTest, CopyOfARecordArrayIsDeep) {
  IRecordInfo* info = RecordPairInfo();
  VARIANT original;
  VariantInit(&original);
  original.vt = VT_ARRAY | VT_RECORD;
  original.parray = Vector(VT_RECORD, 2, info);
  info->Release();
  RecordPair* pairs;
  ASSERT_EQ(SafeArrayAccessData(original.parray, reinterpret_cast<void**>(&pairs)), S_OK);
  // Assigned straight into the array's storage, these strings belong to the array and go when the
  // variant is cleared.
  pairs[0] = {SysAllocString(u"zero"), 0};
  pairs[1] = {SysAllocString(u"one"), 1};
  ASSERT_EQ(SafeArrayUnaccessData(original.parray), S_OK);

  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
  RecordPair* copied = static_cast<RecordPair*>(copy.parray->pvData);
  // Different pointers with equal text show that the string was duplicated. The pairs pointer
  // still works after the unaccess because the original array lives until the end of the test.
  EXPECT_NE(copied[1].name, pairs[1].name);
  EXPECT_EQ(BstrText(copied[1].name), u"one");
  EXPECT_EQ(copied[1].number, 1);
  ASSERT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(BstrText(pairs[0].name), u"zero");
  VariantClear(&original);
}

// One row of the conversion table. The row owns the strings in its source and expected variants
// until the loop clears them; the expected variant counts only when the result is a success.
struct Change {
  const char* what;
  VARIANT source;
  VARTYPE vt;
  HRESULT result;
  VARIANT expected;
};

VARIANT I2(int16_t v) { VARIANT r{}; r.vt = VT_I2; r.iVal = v; return r; }
VARIANT I4(int32_t v) { VARIANT r{}; r.vt = VT_I4; r.lVal = v; return r; }
VARIANT R8(double v) { VARIANT r{}; r.vt = VT_R8; r.dblVal = v; return r; }
VARIANT Bool(VARIANT_BOOL v) { VARIANT r{}; r.vt = VT_BOOL; r.boolVal = v; return r; }
VARIANT Date(DATE v) { VARIANT r{}; r.vt = VT_DATE; r.date = v; return r; }
// Allocates the text, so the variant must be cleared by whoever ends up with it.
VARIANT Str(const char16_t* v) { VARIANT r{}; r.vt = VT_BSTR; r.bstrVal = SysAllocString(v); return r; }
VARIANT Typed(VARTYPE vt) { VARIANT r{}; r.vt = vt; return r; }

// Types must match before values are compared. Types without a case of their own, such as
// VT_EMPTY, are equal by type alone. Doubles and dates are compared exactly, which suits the table
// because values like 1.5, 0.25 and 25569.5 have exact binary forms.
bool Same(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_I2: return a.iVal == b.iVal;
    case VT_I4: return a.lVal == b.lVal;
    case VT_R8: return a.dblVal == b.dblVal;
    case VT_DATE: return a.date == b.date;
    case VT_BOOL: return a.boolVal == b.boolVal;
    case VT_BSTR: return BstrText(a.bstrVal) == BstrText(b.bstrVal);
    default: return true;
  }
}

TEST(VariantTest, ChangeTypeConvertsBetweenTextNumbersBooleansAndDates) {
  // Some rows turn on a limit or a convention. 40000 exceeds the I2 maximum of 32767. VARIANT_TRUE
  // is -1, hence the text "-1". Day 25569 is 1970-01-01 and the fraction .5 is noon, while a whole
  // day is written without a time. 2.5 lies halfway between two integers and goes to the even one,
  // 2.
  Change cases[] = {
      {"I2 to I4 sign-extends", I2(-2), VT_I4, S_OK, I4(-2)},
      {"I4 to text", I4(12), VT_BSTR, S_OK, Str(u"12")},
      {"text to I4", Str(u"12"), VT_I4, S_OK, I4(12)},
      {"negative text to I2", Str(u" -7 "), VT_I2, S_OK, I2(-7)},
      {"text not a number", Str(u"x"), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"text too big for I2", Str(u"40000"), VT_I2, DISP_E_OVERFLOW, {}},
      {"true to text", Bool(VARIANT_TRUE), VT_BSTR, S_OK, Str(u"-1")},
      {"false to text", Bool(VARIANT_FALSE), VT_BSTR, S_OK, Str(u"0")},
      {"-1 to bool", Str(u"-1"), VT_BOOL, S_OK, Bool(VARIANT_TRUE)},
      {"0 to bool", Str(u"0"), VT_BOOL, S_OK, Bool(VARIANT_FALSE)},
      {"True to bool", Str(u"True"), VT_BOOL, S_OK, Bool(VARIANT_TRUE)},
      {"double to text", R8(1.5), VT_BSTR, S_OK, Str(u"1.5")},
      {"text to double", Str(u"0.25"), VT_R8, S_OK, R8(0.25)},
      {"comma is not a decimal point", Str(u"0,25"), VT_R8, DISP_E_TYPEMISMATCH, {}},
      {"date to text", Date(25569.5), VT_BSTR, S_OK, Str(u"1970-01-01 12:00:00")},
      {"midnight to text", Date(25570.0), VT_BSTR, S_OK, Str(u"1970-01-02")},
      {"text to date", Str(u"1970-01-01 12:00:00"), VT_DATE, S_OK, Date(25569.5)},
      {"impossible date", Str(u"1970-02-30"), VT_DATE, DISP_E_TYPEMISMATCH, {}},
      {"double to I4 rounds", R8(2.5), VT_I4, S_OK, I4(2)},
      {"null to I4", Typed(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, {}},
      {"null to text", Typed(VT_NULL), VT_BSTR, DISP_E_TYPEMISMATCH, {}},
      {"empty to text", Typed(VT_EMPTY), VT_BSTR, S_OK, Str(u"")},
      {"empty to I4", Typed(VT_EMPTY), VT_I4, S_OK, I4(0)},
  };
  for (Change& c : cases) {
    // The target starts with a value that no row expects, so a failed conversion that wrote to it
    // would be noticed.
    VARIANT target = I4(99);
    EXPECT_EQ(VariantChangeType(&target, &c.source, 0, c.vt), c.result) << c.what;
    if (SUCCEEDED(c.result)) {
      EXPECT_TRUE(Same(target, c.expected)) << c.what;
    } else {
      EXPECT_TRUE(Same(target, I4(99))) << c.what << ": a failure leaves the target";
    }
    VariantClear(&target);
    VariantClear(&c.source);
    VariantClear(&c.expected);
  }
}

TEST(VariantTest, ChangeTypeConvertsInPlaceAndWritesAlphabeticBooleans) {
  VARIANT value = Str(u"12");
  // Source and target are the same variant, so the text has to be read before the number replaces
  // it, and the old string must be freed by the call.
  ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_I4), S_OK);
  EXPECT_TRUE(Same(value, I4(12)));
  VARIANT flag = Bool(VARIANT_TRUE);
  // Without the flag the same value would become "-1", as the conversion table shows.
  ASSERT_EQ(VariantChangeType(&value, &flag, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(BstrText(value.bstrVal), u"True");
  VariantClear(&value);
}

}  // namespace
}  // namespace Toveld
