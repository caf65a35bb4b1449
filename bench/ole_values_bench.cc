// OLE Automation values and the in-memory recordset: the copies of text
// values that every late-bound call makes, and a results recordset as the
// COM front builds one per search.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ado/MemoryRecordset.h"
#include "platform/automation/Variant.h"
#include "platform/com/ComPtr.h"

namespace Toveld {
namespace {

// An empty variant (VT_EMPTY), passed where a call needs no value and used as the starting state
// of variants filled in later.
VARIANT Missing() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

// VariantCopy and VariantClear of a 100-unit BSTR.
void VariantCopyClear(benchmark::State& state) {
  const std::u16string text(100, u'x');
  VARIANT source = Missing();
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(text.c_str());
  // Must be initialised before the loop, because VariantCopy first clears its destination and
  // would otherwise act on a garbage type.
  VARIANT copy = Missing();
  for (auto _ : state) {
    // Copying a VT_BSTR allocates a new string and VariantClear frees it, so an iteration costs
    // one allocation and one release. The clear also leaves the copy empty for the next round.
    VariantCopy(&copy, &source);
    benchmark::DoNotOptimize(copy.bstrVal);
    VariantClear(&copy);
  }
  VariantClear(&source);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(VariantCopyClear)->Iterations(1000000);

// 100,000 rows of five fields (two texts, an integer put as VT_I2, a
// double, a date) added and read back.
void RecordsetRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  struct Column {
    const char16_t* name;
    DataTypeEnum type;
    int32_t size;
  };
  const Column columns[] = {{u"Url", adBSTR, 64}, {u"Title", adVarWChar, 64}, {u"Rank", adInteger, -1},
                            {u"Score", adDouble, -1}, {u"Modified", adDate, -1}};
  // One set of values serves every row. This function owns the two strings and frees them only
  // after the timed loop.
  VARIANT values[5];
  for (VARIANT& v : values) VariantInit(&v);
  values[0].vt = values[1].vt = VT_BSTR;
  values[0].bstrVal = SysAllocString(u"http://example.com/documents/0001.html");
  values[1].bstrVal = SysAllocString(u"A document title of some length");
  values[2].vt = VT_I2;
  values[2].iVal = 42;
  values[3].vt = VT_R8;
  values[3].dblVal = 0.75;
  values[4].vt = VT_DATE;
  values[4].date = 40000.5;
  VARIANT index = Missing();
  index.vt = VT_I2;
  for (auto _ : state) {
    ComPtr<Recordset> recordset;
    MemoryRecordset::Create(recordset.Out());
    recordset->put_CursorLocation(adUseClient);
    recordset->put_CursorType(adOpenStatic);
    ComPtr<Fields> fields;
    recordset->get_Fields(fields.Out());
    for (const Column& column : columns) {
      BSTR name = SysAllocString(column.name);
      // The columns are appended before Open, since the recordset has no source to take them from.
      // The name stays the caller's to free.
      fields->Append(name, column.type, column.size, static_cast<FieldAttributeEnum>(0x60), Missing());
      SysFreeString(name);
    }
    recordset->Open(Missing(), Missing(), adOpenStatic, adLockUnspecified, -1);
    // Fetched once and kept: a Field stands for its column in the current row, so the same five
    // pointers write each new row and later read each row reached.
    ComPtr<Field> field[5];
    for (int16_t c = 0; c < 5; ++c) {
      index.iVal = c;
      fields->get_Item(index, field[c].Out());
    }
    for (int r = 0; r < rows; ++r) {
      // No Update is called: in ADO, the next AddNew or a move saves the row being edited.
      recordset->AddNew(Missing(), Missing());
      for (int c = 0; c < 5; ++c) field[c]->put_Value(values[c]);
    }
    // Adding leaves the last row current, so reading has to go back to the start.
    recordset->MoveFirst();
    VARIANT_BOOL atEnd = VARIANT_FALSE;
    VARIANT value = Missing();
    for (recordset->get_EOF(&atEnd); !atEnd; recordset->MoveNext(), recordset->get_EOF(&atEnd)) {
      for (int c = 0; c < 5; ++c) {
        field[c]->get_Value(&value);
        // get_Value hands over a value the caller must release. Without the clear, the text of
        // each row would leak.
        VariantClear(&value);
      }
    }
  }
  for (VARIANT& v : values) VariantClear(&v);
  // An item is a whole row, built, filled and read back, not a single value.
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(RecordsetRows)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
