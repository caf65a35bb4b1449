// FakeAdoConnection: an ADO connection for tests whose every statement
// gives the same table: columns of chosen names and ADO types and rows of
// chosen values (VT_EMPTY among them, or long Unicode texts, which no
// SQLite column gives), one of which may be unreadable. It records the
// connection strings it was opened with. The test owns it and everything it hands out; references are not
// counted.
//
//   FakeAdoConnection fake({{u"__url", adVarWChar}, {u"__body", adLongVarWChar}});
//   fake.AddRow({Text(u"u1"), Text(u"<b>bold</b>")});
//   crawler->SetConnectionFactory(fake.Factory());
#pragma once

#include <memory>
#include <vector>

#include "crawlers/database/DatabaseCrawlerImpl.h"
#include "platform/ado/AdoConnection.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

struct FakeColumn {
  WString name;
  DataTypeEnum type;
};

// A VT_BSTR value.
VARIANT Text(const WString& text);
// A VT_EMPTY value.
VARIANT Empty();

class FakeAdoConnection final : public Connection {
 public:
  explicit FakeAdoConnection(std::vector<FakeColumn> columns);
  ~FakeAdoConnection();

  // Takes over the values.
  void AddRow(std::vector<VARIANT> values);
  // Moving to row `row` (0 the first) fails.
  void MakeRowUnreadable(size_t row);
  DatabaseCrawlerImpl::ConnectionFactory Factory();

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Open(BSTR connectionString, BSTR user, BSTR password, int32_t options) override;
  HRESULT Execute(BSTR commandText, VARIANT* recordsAffected, int32_t options, Recordset** rows) override;
  HRESULT get_Errors(Errors** errors) override;
  HRESULT Close() override { return S_OK; }

  std::vector<WString> opened;

  class Table;

 private:
  std::unique_ptr<Table> table_;
};

}  // namespace Toveld::Testing
