/*
 * Turns lists of core records into ADO recordsets for COM clients. Each public function pairs a
 * column list with a lambda that writes one item's values by column index, and hands both to
 * BuildRecordset, which creates the recordset, fills a fresh Row per item and passes it to
 * AddRecordsetRow. Column list and lambda must agree in order and number, since indexes alone link
 * them. An empty list yields a recordset with columns and no rows, and a failure throws, leaving
 * the out pointer null.
 */
#include "server/com/CollectionRecordsets.h"

#include <cstdint>
#include <initializer_list>

#include "platform/automation/Variant.h"
#include "platform/com/ComPtr.h"
#include "server/com/ComError.h"
#include "server/com/ComTime.h"
#include "server/com/Recordsets.h"

namespace Toveld {

namespace {

// Each size serves twice, as the declared column width and as the cut in Row::Text, so a text
// never exceeds its column. Change both uses together.
constexpr int16_t kNameSize = 250;
constexpr int16_t kTextSize = 256;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The values of one row; owns what they hold.
class Row {
 public:
  explicit Row(size_t count) : values_(count) {
    // Makes every value VT_EMPTY, so the destructor can clear a row that was only partly filled
    // when an exception struck.
    for (VARIANT& value : values_) VariantInit(&value);
  }
  ~Row() {
    for (VARIANT& value : values_) VariantClear(&value);
  }
  // A copied row would free the same BSTRs twice.
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  // The text, cut to `size` units.
  void Text(size_t column, const WString& text, int16_t size) {
    size_t length = text.size();
    if (length > static_cast<size_t>(size)) {
      length = static_cast<size_t>(size);
      // A cut must not split a surrogate pair. With size 250 and 300 units, a high surrogate at
      // index 249 is dropped as well, leaving 249 units. `size` must be at least 1 for this index
      // to be valid.
      if (IsHighSurrogate(text[length - 1])) --length;
    }
    VARIANT& value = values_[column];
    value.bstrVal = SysAllocStringLen(text.data(), static_cast<uint32_t>(length));
    if (value.bstrVal == nullptr) throw ComError{E_OUTOFMEMORY};
    // Set only after the allocation succeeded; on failure the value is still VT_EMPTY and is
    // cleared harmlessly.
    value.vt = VT_BSTR;
  }
  // The low 16 bits of `number`.
  void Short(size_t column, int32_t number) {
    values_[column].vt = VT_I2;
    // Values outside -32768 to 32767 wrap: 40000 is stored as -25536.
    values_[column].iVal = static_cast<int16_t>(number);
  }
  void Long(size_t column, int32_t number) {
    values_[column].vt = VT_I4;
    values_[column].lVal = number;
  }
  void Flag(size_t column, bool flag) {
    values_[column].vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the bool is mapped rather than assigned.
    values_[column].boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
  }
  void Double(size_t column, double number) {
    values_[column].vt = VT_R8;
    values_[column].dblVal = number;
  }

  const VARIANT* data() const { return values_.data(); }

 private:
  std::vector<VARIANT> values_;
};

// A recordset of `columns` with one row per item; `fill` writes the values
// of an item's row.
template <typename Item, typename Fill>
void BuildRecordset(std::initializer_list<RecordsetColumn> columns, const std::vector<Item>& items, Fill&& fill,
                    Recordset** out) {
  *out = nullptr;
  const auto count = static_cast<int16_t>(columns.size());
  ComPtr<Recordset> recordset;
  CreateRecordset(recordset, std::data(columns), count);
  for (const Item& item : items) {
    // Lives for one pass: its strings are freed once the row has been added, so nothing may keep
    // pointers into it.
    Row row(columns.size());
    fill(item, row);
    AddRecordsetRow(recordset.get(), row.data(), count);
  }
  // The local ComPtr releases its reference on return; this extra one belongs to the caller.
  recordset->AddRef();
  *out = recordset.get();
}

}  // namespace

void AttributeRecordset(const std::vector<Ref<AttributeDefinition>>& definitions, Recordset** out) {
  BuildRecordset(
      {{"AttributeName", adVarWChar, kNameSize},
       {"SearchName", adVarWChar, kNameSize},
       {"Type", adInteger, -1},
       {"Sortable", adBoolean, -1},
       {"Returned", adBoolean, -1},
       {"Tokenized", adBoolean, -1},
       {"Searchable", adBoolean, -1},
       {"Dimension", adInteger, -1}},
      definitions,
      [](const Ref<AttributeDefinition>& definition, Row& row) {
        row.Text(0, definition->name, kNameSize);
        row.Text(1, definition->searchName, kNameSize);
        row.Long(2, definition->type);
        // The four flags share a type, so a swapped index would compile unnoticed.
        row.Flag(3, definition->sortable);
        row.Flag(4, definition->returnedWithResults);
        row.Flag(5, definition->tokenized);
        row.Flag(6, definition->searchable);
        row.Long(7, definition->dimension);
      },
      out);
}

void CrawlerStatusRecordset(const std::vector<CrawlerInfo>& crawlers, Recordset** out) {
  BuildRecordset(
      {{"CrawlerName", adVarWChar, kTextSize},
       {"Status", adInteger, -1},
       {"Type", adInteger, -1},
       {"LCT", adDate, -1},
       {"NCT", adDate, -1}},
      crawlers,
      [](const CrawlerInfo& crawler, Row& row) {
        row.Text(0, crawler.name, kTextSize);
        row.Short(1, crawler.status);
        row.Short(2, crawler.type);
        row.Double(3, TimeToDate(crawler.lastCrawlTime));
        row.Double(4, TimeToDate(crawler.nextScheduledTime));
      },
      out);
}

void TagRecordset(const std::vector<StartEndTagPair>& pairs, Recordset** out) {
  BuildRecordset({{"start_tag", adVarWChar, kTextSize}, {"end_tag", adVarWChar, kTextSize}}, pairs,
                 [](const StartEndTagPair& pair, Row& row) {
                   row.Text(0, pair.first, kTextSize);
                   row.Text(1, pair.second, kTextSize);
                 },
                 out);
}

void CategoryRecordset(const std::vector<CategoryScore>& categories, Recordset** out) {
  BuildRecordset({{"Category", adVarChar, kTextSize}, {"Score", adDouble, -1}}, categories,
                 [](const CategoryScore& category, Row& row) {
                   row.Text(0, category.category, kTextSize);
                   row.Double(1, category.score);
                 },
                 out);
}

void PartitionRecordset(const std::vector<PartitionInformation>& partitions, Recordset** out) {
  BuildRecordset(
      {{"ID", adInteger, -1},
       {"Location", adVarWChar, kTextSize},
       {"NumDocs", adInteger, -1},
       {"NumSegments", adInteger, -1},
       {"NumCached", adInteger, -1},
       {"Status", adInteger, -1}},
      partitions,
      [](const PartitionInformation& partition, Row& row) {
        row.Short(0, partition.partitionId);
        row.Text(1, partition.location, kTextSize);
        // Written at full width, unlike the neighbouring numbers: 70000 documents stay 70000,
        // where Short would store 4464.
        row.Long(2, partition.numberOfDocuments);
        row.Short(3, partition.numberOfSegments);
        row.Short(4, partition.numberCached);
        row.Short(5, partition.status);
      },
      out);
}

}  // namespace Toveld
