/*
 * Converts the result set of a search into the COM results object returned to a client.
 * ResultsLayout derives the main recordset's columns from the collection's attributes and the
 * widths of the actual hits, then fills one row per hit. The word, topic and cluster arrays
 * follow, with a separate passages recordset on request, and everything gathered in the content
 * moves into the new object. Columns must be settled before any row is added, so the hits are
 * walked once to measure and again to fill.
 */
#include "server/com/SearchResultsBuilder.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "platform/automation/Variant.h"
#include "platform/com/ComObject.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "server/com/ComError.h"
#include "server/com/ComTime.h"
#include "server/com/MemberFrame.h"
#include "server/com/Recordsets.h"
#include "server/com/SearchArrays.h"
#include "server/com/SearchResultsObject.h"

namespace Toveld {

namespace {

// The largest defined size of a column (a 16-bit number).
constexpr size_t kMaxColumnSize = 0x7FFF;
// Text columns are at least this wide, even when the hits hold only short strings or none.
constexpr size_t kLeastStringWidth = 255;

// The system's text for the common results; others as their number.
WString CodeMeaning(HRESULT code) {
  // HRESULT is signed, so the cast lets codes with the top bit set be written as plain hexadecimal
  // labels.
  switch (static_cast<uint32_t>(code)) {
    case 0x80004001: return u"Not implemented";
    case 0x80004003: return u"Invalid pointer";
    case 0x80004005: return u"Unspecified error";
    case 0x8007000E: return u"Not enough memory resources are available to complete this operation.";
    case 0x80070057: return u"The parameter is incorrect.";
    case 0x8000FFFF: return u"Catastrophic failure";
    // For example, 0x80040E14 gives "Unknown error 0x80040E14".
    default: return FormatWide(u"Unknown error 0x%08lX", static_cast<uint32_t>(code));
  }
}

WString ComErrorText(HRESULT code) {
  WString source;
  WString description;
  ComPtr<IErrorInfo> info;
  // GetErrorInfo also removes the error object from the thread, so it can be read only once. When
  // there is none, source and description stay empty and the message still carries the code.
  if (GetErrorInfo(0, info.Out()) == S_OK && info) {
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetSource(&text)) && text != nullptr) source = text;
    SysFreeString(text);
    // Reset because the string was just freed; if GetDescription failed without writing to it, the
    // next SysFreeString would free it twice.
    text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text)) && text != nullptr) description = text;
    SysFreeString(text);
  }
  WString message = u"Failed to Create Record Set. COM Error:\n";
  message += FormatWide(u"Code = %08lx\n", static_cast<uint32_t>(code));
  message += FormatWide(u"Code meaning = %s\n", CodeMeaning(code));
  message += FormatWide(u"Source = %s\n", source);
  message += FormatWide(u"Description = %s\n", description);
  return message;
}

// Replaces the thread's error information with this text under the collection's interface. The
// result is DISP_E_EXCEPTION whatever the cause, so a cause survives only inside the description.
HRESULT Fail(const WString& description) {
  return ReportMemberError(IID_ICollection, nullptr, description, DISP_E_EXCEPTION);
}

// The range from tab to carriage return covers codes 9 to 13, which include line feed, vertical
// tab and form feed.
bool IsCWhiteSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

WString CutToColumn(WString text) {
  if (text.size() > kMaxColumnSize) text.resize(kMaxColumnSize);
  return text;
}

// Takes the hit's first passage and never returns an empty text: a missing or empty passage
// becomes one space. White space is replaced one for one, not collapsed, so a carriage return and
// line feed become two spaces and the length stays as measured.
WString BestPassage(const ResultHit& hit) {
  WString passage = hit.passage.empty() ? WString(u" ") : CutToColumn(hit.passage.front());
  std::replace_if(passage.begin(), passage.end(), IsCWhiteSpace, u' ');
  return passage.empty() ? WString(u" ") : passage;
}

// Clamps before narrowing: 40000 becomes 32767, where a bare cast would give -25536.
int16_t ColumnSize(size_t size) { return static_cast<int16_t>(std::min(size, kMaxColumnSize)); }

// Owns the VARIANTs of one row.
class Row {
 public:
  explicit Row(size_t count) : values_(count) {
    // A cell that is never set stays VT_EMPTY, which AddRecordsetRow skips, leaving that field
    // without a value.
    for (VARIANT& value : values_) VariantInit(&value);
  }
  ~Row() {
    for (VARIANT& value : values_) VariantClear(&value);
  }
  Row(const Row&) = delete;
  Row& operator=(const Row&) = delete;

  // Overwrites the cell without clearing it, so a text column may be set only once per row. The
  // type is set before the allocation; if that fails, the destructor clears a null BSTR, which is
  // harmless.
  void SetText(size_t column, const WString& text) {
    values_[column].vt = VT_BSTR;
    values_[column].bstrVal = SysAllocString(text.c_str());
    if (values_[column].bstrVal == nullptr) throw ComError{E_OUTOFMEMORY};
  }
  void SetInteger(size_t column, int32_t number) {
    values_[column].vt = VT_I4;
    values_[column].lVal = number;
  }
  void SetDouble(size_t column, double number) {
    values_[column].vt = VT_R8;
    values_[column].dblVal = number;
  }
  void AddTo(Recordset* recordset) const {
    AddRecordsetRow(recordset, values_.data(), static_cast<int16_t>(values_.size()));
  }

 private:
  std::vector<VARIANT> values_;
};

// The results recordset's columns and how a hit fills them.
class ResultsLayout {
 public:
  // Chooses the attributes, measures the hits, then describes the columns. The attribute columns
  // come first, sorted by name, so their order does not depend on how the collection lists them;
  // three fixed columns follow.
  ResultsLayout(Collection& collection, const SearchResultSet& results) {
    std::vector<Ref<AttributeDefinition>> definitions;
    collection.GetAllAttributes(definitions);
    // Null entries go here too, so the sort and the loops below can dereference every definition.
    std::erase_if(definitions, [](const Ref<AttributeDefinition>& d) { return !d || !d->returnedWithResults; });
    std::sort(definitions.begin(), definitions.end(),
              [](const Ref<AttributeDefinition>& a, const Ref<AttributeDefinition>& b) { return a->name < b->name; });

    size_t stringWidth = 0;
    size_t passageWidth = 0;
    for (const ResultHit& hit : results.results) {
      for (const Ref<DocAttribute>& value : hit.attributes) {
        // One width serves all text columns: the longest string value of any attribute in any hit.
        if (value && value->type == kAttributeString) stringWidth = std::max(stringWidth, value->value.size());
      }
      if (!hit.passage.empty()) passageWidth = std::max(passageWidth, hit.passage.front().size());
    }
    stringWidth = std::max(stringWidth, kLeastStringWidth);
    passageWidth = std::min(passageWidth, kMaxColumnSize);
    // An empty column still needs room for the single space that BestPassage supplies.
    if (passageWidth == 0) passageWidth = 1;

    // All names are stored before any pointer to them is taken below. Growing the vector could
    // move the strings and leave such pointers dangling.
    for (const Ref<AttributeDefinition>& definition : definitions) {
      attributes_.push_back(definition);
      names_.push_back(ToUtf8String(definition->name));
    }
    for (size_t i = 0; i < attributes_.size(); ++i) {
      switch (attributes_[i]->type) {
        case kAttributeInteger: columns_.push_back({names_[i].c_str(), adInteger, -1}); break;
        case kAttributeTime: columns_.push_back({names_[i].c_str(), adDate, -1}); break;
        // One more than the longest value: 300 units give 301, and short values give 256.
        // ColumnSize caps the sum at 32767.
        default: columns_.push_back({names_[i].c_str(), adVarWChar, ColumnSize(stringWidth + 1)}); break;
      }
    }
    columns_.push_back({"__bestpassage", adVarWChar, ColumnSize(passageWidth)});
    columns_.push_back({"__score", adDouble, -1});
    columns_.push_back({"__hitcount", adInteger, -1});
  }

  void Create(ComPtr<Recordset>& recordset) const {
    CreateRecordset(recordset, columns_.data(), static_cast<int16_t>(columns_.size()));
  }

  void AddRow(Recordset* recordset, const ResultHit& hit) const {
    Row row(columns_.size());
    for (size_t i = 0; i < attributes_.size(); ++i) {
      // Values are looked up by name because a hit's attributes need not follow the column order
      // or be complete.
      const Ref<DocAttribute> value = FindDocAttribute(hit.attributes, attributes_[i]->name);
      if (!value) continue;
      // Switches on the definition's type, as the column setup did, so the value put always suits
      // its column.
      switch (attributes_[i]->type) {
        case kAttributeInteger: row.SetInteger(i, value->GetValueAsInt()); break;
        // Dates travel as doubles, the form in which an OLE date is stored.
        case kAttributeTime: row.SetDouble(i, TimeToDate(value->GetValueAsInt())); break;
        default: row.SetText(i, CutToColumn(value->value)); break;
      }
    }
    // The fixed columns start after the attributes: with 4 attributes the passage is column 4, the
    // score 5 and the hit count 6.
    const size_t fixed = attributes_.size();
    row.SetText(fixed, BestPassage(hit));
    row.SetDouble(fixed + 1, hit.score);
    row.SetInteger(fixed + 2, hit.hitCount);
    row.AddTo(recordset);
  }

 private:
  std::vector<Ref<AttributeDefinition>> attributes_;
  std::vector<std::string> names_;
  // Holds raw pointers into names_, which must therefore stay unchanged for as long as the columns
  // are used.
  std::vector<RecordsetColumn> columns_;
};

// Makes one column per passage position, named from Passage1 upwards, and one row per hit in the
// order of the main recordset. Each column gets its own width: passages of 10 and 25 units at one
// position give 26.
void BuildPassages(const SearchResultSet& results, int32_t count, ComPtr<Recordset>& recordset) {
  std::vector<std::string> names;
  std::vector<RecordsetColumn> columns;
  for (int32_t i = 0; i < count; ++i) {
    size_t width = 0;
    for (const ResultHit& hit : results.results) {
      if (static_cast<size_t>(i) < hit.passage.size()) width = std::max(width, hit.passage[i].size());
    }
    names.push_back(Format("Passage%d", i + 1));
    // The name stays null until the loop below, because names is still growing and its strings may
    // move.
    columns.push_back({nullptr, adVarWChar, ColumnSize(width + 1)});
  }
  for (size_t i = 0; i < columns.size(); ++i) columns[i].name = names[i].c_str();
  CreateRecordset(recordset, columns.data(), static_cast<int16_t>(columns.size()));
  for (const ResultHit& hit : results.results) {
    Row row(columns.size());
    // Passages beyond the last column are dropped, and a hit with fewer leaves its remaining
    // fields without a value.
    const size_t filled = std::min(hit.passage.size(), columns.size());
    for (size_t i = 0; i < filled; ++i) row.SetText(i, CutToColumn(hit.passage[i]));
    row.AddTo(recordset.get());
  }
}

}  // namespace

// Sets the out pointer to null first and fills it only in the last step, so an early return leaves
// null.
HRESULT BuildSearchResults(Collection& collection, const SearchResultSet& results, int32_t passageColumns,
                           ToveldLib::ISearchResults** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  SearchResultsContent content;
  content.numberOfResults = results.numberOfResults;
  content.query = results.query;
  content.spellCorrected = results.spellCorrected;
  content.spellCorrectedNoMarkup = results.spellCorrectedNoMarkup;

  // Only the failing call's own error information may describe a failure.
  SetErrorInfo(0, nullptr);
  // Declared outside the try block because the rows are added in a second one, where failures are
  // reported differently.
  std::unique_ptr<ResultsLayout> layout;
  try {
    layout = std::make_unique<ResultsLayout>(collection, results);
    layout->Create(content.results);
  } catch (const ComError& error) {
    // The text is built before Fail replaces the thread's error information, so it can still quote
    // the failing call's source and description.
    return Fail(ComErrorText(error.result));
  } catch (...) {
    return Fail(u"Failed to Create Record Set");
  }

  try {
    for (const ResultHit& hit : results.results) layout->AddRow(content.results.get(), hit);
  } catch (const ComError&) {
    // Here a COM failure gives plain E_FAIL and adds no description; other exceptions get a
    // message.
    return E_FAIL;
  } catch (...) {
    return Fail(u"Failed to fill record set.");
  }

  // Exceptions from here on are not caught in this function, so a ComError from the array builders
  // reaches the caller.
  content.queryWords = WordArray(results.queryWords);
  content.relatedWords = WordArray(results.relatedWords);
  content.topics = TopicArray(results);
  content.clusters = ClusterArray(results);
  // With a count of 0 or less, no passages recordset is made and the member stays null.
  if (passageColumns > 0) {
    BuildPassages(results, std::min(passageColumns, kMaxPassageColumns), content.passages);
  }
  return ComObjectOf<SearchResultsObject>::Create(IID_ISearchResults, reinterpret_cast<void**>(out),
                                                  std::move(content));
}

}  // namespace Toveld
