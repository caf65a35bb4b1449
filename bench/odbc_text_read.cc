// Reading rows through the ODBC provider, as the database crawler and its
// preview read them, from a SQLite file through the SQLite ODBC driver
// registered as "SQLite3" (Debian's libsqliteodbc):
//   BM_ReadLongText/N   one TEXT value of N MiB (ASCII, so as many
//                       characters): ten times the text, about ten times
//                       the time;
//   BM_ReadRows         20,000 rows of an integer, a floating-point number
//                       and two short texts, every value read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/ado/OdbcConnection.h"
#include "platform/automation/ScopedVariant.h"
#include "platform/com/ComPtr.h"
#include "runtime/Utf8.h"
#include "tests/support/BstrArg.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace Toveld;

constexpr int64_t kMebibyte = 1 << 20;

ComPtr<Recordset> Run(Connection& connection, const WString& sql) {
  const Testing::BstrArg statement(sql);
  ComPtr<Recordset> rows;
  if (FAILED(connection.Execute(statement, nullptr, adCmdText, rows.Out()))) {
    throw std::runtime_error("statement failed: " + ToUtf8String(sql));
  }
  return rows;
}

// Opens a new database in `folder`; false, the benchmark skipped, when the
// driver cannot.
bool Open(benchmark::State& state, const TempFolder& folder, Connection& connection) {
  const Testing::BstrArg where(u"Driver=SQLite3;Database=" + UTF8ToWide(folder.Child("rows.db")) + u";");
  if (SUCCEEDED(connection.Open(where, nullptr, nullptr, adOptionUnspecified))) return true;
  state.SkipWithError("the SQLite3 ODBC driver cannot open a database");
  return false;
}

void BM_ReadLongText(benchmark::State& state) {
  TempFolder folder;
  ComPtr<Connection> connection;
  OdbcConnection::Create(connection.Out());
  if (!Open(state, folder, *connection)) return;
  const int64_t units = state.range(0) * kMebibyte;
  Run(*connection, u"create table t(__url text, __body text)");
  Run(*connection, u"insert into t values('u', substr(replace(hex(zeroblob(" + UTF8ToWide(std::to_string(units)) +
                       u")), '00', 'ab '), 1, " + UTF8ToWide(std::to_string(units)) + u"))");
  for (auto _ : state) {
    // The recordset reads its first row, every value whole, as it opens.
    ComPtr<Recordset> rows = Run(*connection, u"select __url, __body from t");
    ComPtr<Fields> fields;
    rows->get_Fields(fields.Out());
    ComPtr<Field> body;
    fields->get_Item(Testing::ItemIndex(1), body.Out());
    ScopedVariant value;
    body->get_Value(value.get());
    if (value->vt != VT_BSTR || SysStringLen(value->bstrVal) != units) {
      state.SkipWithError("the value did not come whole");
      return;
    }
    rows->Close();
  }
  state.SetBytesProcessed(state.iterations() * units);
  connection->Close();
}

void BM_ReadRows(benchmark::State& state) {
  constexpr int kRows = 20000;
  TempFolder folder;
  ComPtr<Connection> connection;
  OdbcConnection::Create(connection.Out());
  if (!Open(state, folder, *connection)) return;
  Run(*connection, u"create table t(n integer, x double, name text, summary text)");
  Run(*connection, u"begin");
  for (int i = 0; i < kRows; ++i) {
    const WString number = UTF8ToWide(std::to_string(i));
    Run(*connection, u"insert into t values(" + number + u", " + number + u".5, 'name " + number +
                         u"', 'a summary of the row " + number + u" as long as a short description is')");
  }
  Run(*connection, u"commit");
  for (auto _ : state) {
    ComPtr<Recordset> rows = Run(*connection, u"select n, x, name, summary from t");
    ComPtr<Fields> fields;
    rows->get_Fields(fields.Out());
    std::vector<ComPtr<Field>> columns(4);
    for (int32_t i = 0; i < 4; ++i) fields->get_Item(Testing::ItemIndex(i), columns[static_cast<size_t>(i)].Out());
    VARIANT_BOOL atEnd = VARIANT_FALSE;
    int read = 0;
    for (rows->get_EOF(&atEnd); atEnd == VARIANT_FALSE; rows->get_EOF(&atEnd)) {
      for (const ComPtr<Field>& column : columns) {
        ScopedVariant value;
        column->get_Value(value.get());
        benchmark::DoNotOptimize(value->vt);
      }
      ++read;
      rows->MoveNext();
    }
    if (read != kRows) {
      state.SkipWithError("not every row was read");
      return;
    }
    rows->Close();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  connection->Close();
}

BENCHMARK(BM_ReadLongText)->Arg(1)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
