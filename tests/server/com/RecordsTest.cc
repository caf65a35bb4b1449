/*
 * Tests the two helpers that build list results for clients: MakeRecordArray, which makes a
 * SAFEARRAY of registered records, and RecordsetOfList, which makes an open recordset from column
 * definitions and rows. The first reports trouble through its HRESULT, the second by throwing
 * ComError. Registrations and forced recordset failures are shared state, so each test that sets
 * one also removes it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ado/AdoField.h"
#include "platform/ado/AdoFields.h"
#include "platform/ado/MemoryRecordset.h"
#include "platform/automation/SafeArray.h"
#include "platform/com/ComPtr.h"
#include "platform/com/RecordInfoRegistry.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/ComError.h"
#include "server/com/RecordArray.h"
#include "server/com/Recordsets.h"
#include "server/typelib/ToveldLib.h"
#include "tests/server/com/RecordsetView.h"

namespace Toveld {
namespace {

TEST(RecordArrayTest, MakesAnEmptyOrZeroFilledArrayOfRegisteredRecords) {
  SAFEARRAY* array = nullptr;
  const TypeLibRecord& record = *ToveldLibrary().FindRecord(u"CollectionInfo");
  // Clears a registration that another test may have left, so that the refusal below does not
  // depend on test order.
  UnregisterRecordInfo(LIBID_ToveldLib, 1, 0, GUID_CollectionInfo);
  EXPECT_EQ(MakeRecordArray(&array, GUID_CollectionInfo, 3), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(array, nullptr);

  ComPtr<IRecordInfo> info;
  ASSERT_EQ(CreateRecordInfo(record, info.Out()), S_OK);
  ASSERT_EQ(RegisterRecordInfo(LIBID_ToveldLib, 1, 0, info.get()), S_OK);
  // Zero records must still give a real array, with bounds 0 and -1; two records give bounds 0 and
  // 1.
  for (uint32_t count : {0u, 2u}) {
    ASSERT_EQ(MakeRecordArray(&array, GUID_CollectionInfo, count), S_OK);  // replaces the earlier array
    ASSERT_NE(array, nullptr);
    VARTYPE type = VT_EMPTY;
    SafeArrayGetVartype(array, &type);
    EXPECT_EQ(type, VT_RECORD);
    // The starting values match none of the expected bounds, so a getter that wrote nothing would
    // be noticed.
    int32_t lower = -1, upper = -2;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, static_cast<int32_t>(count) - 1);
  }
  SafeArrayDestroy(array);
  UnregisterRecordInfo(LIBID_ToveldLib, 1, 0, GUID_CollectionInfo);
}

TEST(RecordsetsTest, AListOfNoItemIsAnOpenRecordsetWithItsColumns) {
  ComPtr<Recordset> recordset;
  RecordsetOfList({{"Name", VT_BSTR}, {"ID", VT_I2}}, {}, recordset.Out());
  const RecordsetView view(recordset.get());
  // Without rows the text column has size 1, and the VT_I2 column is reported as adInteger.
  EXPECT_EQ(view.Columns(), (std::vector<ColumnView>{{u"Name", adBSTR, 1}, {u"ID", adInteger, -1}}));
  EXPECT_TRUE(view.Rows().empty());
}

TEST(RecordsetsTest, TextColumnsFitTheLongestTextAndShortIntegersKeepTheirLowBits) {
  ComPtr<Recordset> recordset;
  // 65539 is 65536 + 3, so the VT_I2 column keeps 3 while the VT_I4 column keeps the whole number.
  // -1 fits 16 bits and is the same in both. The text width 5 comes from "abcde".
  RecordsetOfList({{"Name", VT_BSTR}, {"Small", VT_I2}, {"Whole", VT_I4}},
                  {{WString(u"ab"), 65539, 65539}, {WString(u"abcde"), -1, -1}}, recordset.Out());
  const RecordsetView view(recordset.get());
  EXPECT_EQ(view.Columns(), (std::vector<ColumnView>{
                                {u"Name", adBSTR, 5}, {u"Small", adInteger, -1}, {u"Whole", adInteger, -1}}));
  // The recordset keeps every integer column as VT_I4.
  EXPECT_EQ(view.Rows(), (std::vector<std::vector<std::u16string>>{{u"ab", u"I4:3", u"I4:65539"},
                                                                   {u"abcde", u"I4:-1", u"I4:-1"}}));
}

TEST(RecordsetsTest, AFailingRecordsetCallRaisesItsResult) {
  // Open is made to fail because it is needed even for a list without rows.
  MemoryRecordset::FailCall(RecordsetCall::Open, E_UNEXPECTED);
  ComPtr<Recordset> recordset;
  try {
    RecordsetOfList({{"Name", VT_BSTR}}, {}, recordset.Out());
    // Reached only if nothing was thrown, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "no failure";
  } catch (const ComError& error) {
    EXPECT_EQ(error.result, E_UNEXPECTED);
  }
  MemoryRecordset::ClearFailures();
  // The caller's pointer must stay empty when building fails, so no half-built recordset gets out.
  EXPECT_FALSE(recordset);
}

}  // namespace
}  // namespace Toveld
