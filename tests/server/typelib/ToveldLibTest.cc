// ToveldLib: the library's tables as clients see them through the type
// descriptions, and as COM classes bind them.
#include "server/typelib/ToveldLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/GuidText.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/Utf8.h"
#include "server/typelib/ToveldLibRecords.h"

namespace Toveld {
namespace {

// A null text becomes "(none)", which keeps a missing help string apart from an empty one in
// comparisons.
std::string Utf8(const char16_t* text) { return text ? ToUtf8String(text) : std::string("(none)"); }

// The interface's description as a client reads it: a dispatch table of its
// vtable rows, walked through ITypeInfo.
class Walk {
 public:
  // VtableMembers supplies the rows for the whole vtable, those of a base interface included, so
  // the walk covers inherited members too.
  explicit Walk(const TypeLibInterface& face)
      : table_(*face.iid, face.name, face.help, VtableMembers(face)) {
    EXPECT_EQ(table_.GetTypeInfo(info_.Out()), S_OK);
  }

  ITypeInfo* info() const { return info_.get(); }

  // Each member's dispatch id once, in vtable order (a put follows its
  // get, which the walk checks).
  std::vector<int> Ids() const {
    const TYPEATTR* attributes = nullptr;
    info_->GetTypeAttr(&attributes);
    std::vector<int> ids;
    const FUNCDESC* previous = nullptr;
    for (uint32_t i = 0; i < attributes->cFuncs; ++i) {
      const FUNCDESC* description = nullptr;
      EXPECT_EQ(info_->GetFuncDesc(i, &description), S_OK);
      // A property with both accessors has two rows with one dispatch id. The get adds the id and
      // the put is only checked against the row before it, so get 5, put 5 yields a single 5.
      if (description->invkind == INVOKE_PROPERTYPUT) {
        EXPECT_TRUE(previous && previous->invkind == INVOKE_PROPERTYGET && previous->memid == description->memid)
            << "the put of " << description->memid << " does not follow its get";
      } else {
        ids.push_back(description->memid);
      }
      previous = description;
    }
    // Indexes run from 0 to cFuncs - 1, so cFuncs itself is the first one that must be refused.
    const FUNCDESC* past = nullptr;
    EXPECT_EQ(info_->GetFuncDesc(attributes->cFuncs, &past), TYPE_E_ELEMENTNOTFOUND);
    return ids;
  }

  // The member's name and then its parameters' names, joined by spaces.
  std::string Names(MEMBERID id) const {
    // One slot for the member's name and kMaxParams for its parameters, so the longest possible
    // member fits.
    BSTR names[DispatchTable::kMaxParams + 1] = {};
    uint32_t count = 0;
    EXPECT_EQ(info_->GetNames(id, names, DispatchTable::kMaxParams + 1, &count), S_OK);
    std::string joined;
    for (uint32_t i = 0; i < count; ++i) {
      joined += (i ? " " : "") + Utf8(names[i]);
      // GetNames hands over each name as a BSTR that the caller has to free, here right after its
      // text is copied.
      SysFreeString(names[i]);
    }
    return joined;
  }

  // Takes a dispatch id, or MEMBERID_NIL for the interface's own help string. An id shared by a
  // get and a put cannot single out the put.
  std::string Help(MEMBERID id) const {
    BSTR name = nullptr;
    BSTR help = nullptr;
    EXPECT_EQ(info_->GetDocumentation(id, &name, &help, nullptr, nullptr), S_OK);
    const std::string text = Utf8(help);
    SysFreeString(name);
    SysFreeString(help);
    return text;
  }

 private:
  // Declared before `info_`, which is obtained from it: members are destroyed in reverse order, so
  // the type info is released before the table goes.
  DispatchTable table_;
  ComPtr<ITypeInfo> info_;
};

// Both ends are included: Range(24, 27) gives 24, 25, 26 and 27.
std::vector<int> Range(int first, int last) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// Takes the first list by value, so the shared `crawler` list in the next test is not changed by
// the cases that extend it.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Throws on an unknown name, so a misspelt case ends its test with that name in the message
// instead of following a null pointer.
const TypeLibInterface& Face(const char16_t* name) {
  const TypeLibInterface* face = ToveldLibrary().FindInterface(name);
  if (face == nullptr) throw std::logic_error("no interface " + ToUtf8String(name));
  return *face;
}

// The ids are compared as a sequence, so a row in the wrong place fails as surely as a missing
// one. A derived crawler starts with the 16 rows of ICrawler and then has its own, which need not
// continue the count: IDirCrawler runs from 1 to 16 and then from 24 to 27.
TEST(ToveldLibTest, EveryInterfaceWalksInVtableOrderWithItsDispatchIds) {
  const std::vector<int> crawler = Range(1, 16);
  const struct {
    const char16_t* face;
    std::vector<int> ids;
  } cases[] = {
      {u"IQuery", Range(1, 15)},
      {u"ISearchResults", {1, 2, 3, 4, 5, 6, 8, 9, 10, 11}},  // no 7
      {u"ICrawler", crawler},
      {u"IDirCrawler", Join(crawler, Range(24, 27))},
      {u"IWebCrawler", Join(crawler, Range(22, 42))},
      {u"IDatabaseCrawler", Join(crawler, Range(21, 27))},
      {u"IJavaCrawler", Join(crawler, Range(22, 24))},
      {u"IDocumentBase", Range(1, 4)},
      {u"IDocument", Range(1, 5)},
      {u"IDocument2", Range(1, 7)},
      {u"ICollection", Range(1, 54)},
      {u"ICollectionManager", Range(1, 17)},
      {u"IServer", {1}},
      {u"IDocParser", Range(1, 5)},
      {u"ISearchFilter", {1, 2}},
  };
  // An interface added to the library fails here until it gets a case of its own.
  ASSERT_EQ(ToveldLibrary().interfaces.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.face));
    EXPECT_EQ(Walk(Face(c.face)).Ids(), c.ids);
  }
  for (const TypeLibInterface* events : ToveldLibrary().events) {
    EXPECT_FALSE(events->dual);
    EXPECT_TRUE(events->members.empty());
  }
}

// The misspelt names and texts are expected exactly as they stand. Clients can look members up by
// name, so correcting a spelling in the tables changes what they see and fails this test.
TEST(ToveldLibTest, NamesAndHelpStringsAreKeptAsWritten) {
  const struct {
    const char16_t* face;
    MEMBERID id;
    const char* names;
  } names[] = {
      {u"IWebCrawler", 24, "DisallowURSLToCGI allowUrlsToCgi"},
      {u"IWebCrawler", 25, "DisallowURLSWtihQuery dissalowUrlsWithQuery"},
      {u"IWebCrawler", 38, "GetRejectedURLS start_num num_to_get rejectedUrls"},
      {u"IJavaCrawler", 24, "ReinitializeCralwer"},
      {u"ICollection", 9, "Search query startNumber numResutls Results"},
      {u"ICollection", 32, "Search2 query startNumber numResutls Results"},
      {u"IDocument2", 6, "AddWordOpaque bstrWord opaque_data"},
  };
  for (const auto& c : names) EXPECT_EQ(Walk(Face(c.face)).Names(c.id), c.names);

  const struct {
    const char16_t* face;
    MEMBERID id;
    const char* help;
  } helps[] = {
      {u"ICrawler", 12, "Returns a record set containing the crawl secheudle"},
      {u"IDirCrawler", 27, "A record set of various crawler statistics"},
      {u"IQuery", 5, "If sorting by an attribute then this is the attribute name to sort by"},
      {u"ICollection", 43, "Deletes a partiion"},
      {u"IDocParser", 2, "Pasre the speified file and use the file extension to determine the correct parser"},
      {u"IDocument2", MEMBERID_NIL,
       "Used when you need to store additional data with each word.  For example, extra positional information"},
  };
  for (const auto& c : helps) EXPECT_EQ(Walk(Face(c.face)).Help(c.id), c.help);

  // A put with its own help string keeps it beside the get's.
  const std::vector<DispatchMember> query = VtableMembers(Face(u"IQuery"));
  // The index is a row number and not a dispatch id. Ids 1 to 5 each have a get and a put and so
  // fill rows 0 to 9, which makes row 9 the put of id 5.
  EXPECT_EQ(Utf8(query[9].help), "Sets the attribute name to sort by.  Only applicable if sorting by an attribute");

  const TypeLibrary& library = ToveldLibrary();
  EXPECT_EQ(Utf8(library.help), "Toveld Search Server 2.0 Library");
  EXPECT_EQ(Utf8(library.FindEnum(u"LogLevel")->constants[2].help), "Data is logged for most opeartions");
  EXPECT_EQ(Utf8(library.FindRecord(u"CollectionInfo")->fields[1].help), "The current status of the colleciton");
  EXPECT_EQ(Utf8(library.FindCoclass(u"DocParser")->help), "IDocParser Class");
}

// Each enumeration is joined into one text, so order, spelling and value are checked together.
// Values are not always the position: LANGUAGE_ALL is the sixth constant but has the value 99.
TEST(ToveldLibTest, EnumerationsHoldTheirConstantsAndValues) {
  const struct {
    const char16_t* name;
    const char* constants;
  } cases[] = {
      {u"Language", "ENGLISH=0 FRENCH=1 ITALIAN=2 GERMAN=3 SPANISH=4 LANGUAGE_ALL=99"},
      {u"LogLevel", "LOG_NONE=0 LOG_SUMMARY=1 LOG_VERBOSE=2 LOG_DEBUG=3"},
      {u"CollectionStatus",
       "COLLECTION_IN_USE=0 COLLECTION_CLOSED=1 COLLECTION_CLOSE_PENDING=2 COLLECTION_DISABLED=3 "
       "COLLECTION_DISABLE_PENDING=4"},
      {u"SortCriteria", "RANKED=0 ATTRIBUTE=1 HITS=2"},
      {u"SortDirection", "DESCENDING=0 ASCENDING=1"},
      {u"QueryType", "PLAIN_LANGUAGE=0 BOOLEAN_OR=1 ANY_WORD=2 ALL_WORDS=3 PHRASE=4 BOOLEAN_AND=5"},
      {u"CrawlerStatus",
       "CRAWLER_STOPPED=0 CRAWLER_RUNNING=1 CRAWLER_PAUSED=2 CRAWLER_STOPPING=3 CRAWLER_SHUTTING_DOWN=4"},
      {u"AttributeType", "String=0 Integer=1 Time=2"},
  };
  ASSERT_EQ(ToveldLibrary().enums.size(), std::size(cases));
  for (const auto& c : cases) {
    const TypeLibEnum* found = ToveldLibrary().FindEnum(c.name);
    ASSERT_NE(found, nullptr) << Utf8(c.name);
    std::string constants;
    for (const TypeLibConstant& constant : found->constants) {
      constants += (constants.empty() ? "" : " ") + Utf8(constant.name) + "=" + std::to_string(constant.value);
    }
    EXPECT_EQ(constants, c.constants);
  }
  // A constant without a help string holds null, not an empty text.
  EXPECT_EQ(ToveldLibrary().FindEnum(u"Language")->constants[0].help, nullptr);
}

// Two layouts are involved. `size32` and `offset32` state the layout with 32-bit pointers, while
// `size` belongs to the struct as compiled here, which is larger where pointers take eight bytes.
TEST(ToveldLibTest, RecordsKeepTheLibrarysLayoutAndDescribeTheirStructs) {
  const struct {
    const char16_t* name;
    uint32_t size32;
    const char* fields;
  } cases[] = {
      {u"Query2", 52,
       "query@0 filters@4 queryLanguage@8 SortCriteria@12 sortAttribute@16 type@20 SortDirection@24 wantsTopics@28 "
       "dimensionFilters@32 clusterResults@36 numPassagesToReturn@38 useThesaurus@40 filterId@44 filterContext@48"},
      {u"DocAttribute", 12, "Name@0 value@4 type@8"},
      {u"Result", 16, "score@0 bestPassages@8 attributes@12"},
      {u"QuerySearchResults", 28,
       "NumResults@0 query@4 RelatedWords@8 QueryWords@12 Results@16 topicInfo@20 Clusters@24"},
      {u"WordDataPair", 8, "wordIndex@0 dataOffset@4"},
      {u"CollectionInfo", 8, "collectionName@0 Status@4"},
  };
  ASSERT_EQ(ToveldLibrary().records.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    const TypeLibRecord* record = ToveldLibrary().FindRecord(c.name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size32, c.size32);
    std::string fields;
    // The stated layout is the natural alignment of the 32-bit sizes.
    uint32_t end = 0;
    uint32_t alignment = 1;
    for (const TypeLibField& field : record->fields) {
      fields += (fields.empty() ? "" : " ") + Utf8(field.name) + "@" + std::to_string(field.offset32);
      const uint32_t size = Size32Of(field.type);
      // Rounds the end of the previous field up to a multiple of this field's size, which also
      // serves as its alignment. With an end of 42 and a size of 4 this is (42 + 3) / 4 * 4 = 44,
      // leaving two bytes of padding.
      EXPECT_EQ(field.offset32, (end + size - 1) / size * size) << Utf8(field.name);
      end = field.offset32 + size;
      alignment = std::max(alignment, size);
    }
    EXPECT_EQ(fields, c.fields);
    // The whole record is padded to its widest field, so that records in an array stay aligned.
    // Result ends at 16 and its widest field takes 8, so (16 + 7) / 8 * 8 leaves it at 16.
    EXPECT_EQ(record->size32, (end + alignment - 1) / alignment * alignment);

    ComPtr<IRecordInfo> info;
    ASSERT_EQ(CreateRecordInfo(*record, info.Out()), S_OK);
    uint32_t size = 0;
    info->GetSize(&size);
    // The record info has to report the size of the compiled struct, since callers use it on real
    // memory, and not the stated 32-bit size.
    EXPECT_EQ(size, record->size);
  }
  EXPECT_EQ(ToveldLibrary().FindRecord(u"Result")->major, 1);

  // The C++ offsets let a record description copy what the fields own.
  ComPtr<IRecordInfo> info;
  ASSERT_EQ(CreateRecordInfo(*ToveldLibrary().FindRecord(u"Query2"), info.Out()), S_OK);
  // Both structs start zeroed, so the pointer fields that are not set here are null when the
  // records are copied and cleared.
  ToveldLib::Query2 source{};
  source.dimensionFilters = SysAllocString(u"color:red");
  source.numPassagesToReturn = 3;
  source.filterContext = 77;
  ToveldLib::Query2 copy{};
  ASSERT_EQ(info->RecordCopy(&source, &copy), S_OK);
  EXPECT_EQ(std::u16string(copy.dimensionFilters), u"color:red");
  // The copy must own a text of its own. With a shared pointer, the two RecordClear calls below
  // would free the same string twice.
  EXPECT_NE(copy.dimensionFilters, source.dimensionFilters);
  EXPECT_EQ(copy.numPassagesToReturn, 3);
  EXPECT_EQ(copy.filterContext, 77);
  info->RecordClear(&source);
  info->RecordClear(&copy);
}

// The first row of that dispatch id (a property's get).
const DispatchMember& Row(const std::vector<DispatchMember>& members, MEMBERID id) {
  // Taking the first match yields the get of a property, because its put follows it. The result
  // refers into `members`, so that vector has to outlive it.
  const auto found = std::find_if(members.begin(), members.end(),
                                  [id](const DispatchMember& m) { return m.description.memid == id; });
  if (found == members.end()) throw std::logic_error("no member " + std::to_string(id));
  return *found;
}

TEST(ToveldLibTest, ParameterDirectionsAndTheOneOptionalParameter) {
  // Parameters declared without a direction are inputs.
  const std::vector<DispatchMember> collection = VtableMembers(Face(u"ICollection"));
  const DispatchMember* delta = &Row(collection, 49);
  // Stops the test here if the row has another shape, since the checks below index the parameters
  // directly.
  ASSERT_EQ(delta->params.size(), 3u);
  EXPECT_EQ(delta->params[0].direction, ParamDirection::In);
  EXPECT_EQ(delta->params[0].type, VT_DATE);
  EXPECT_EQ(delta->params[1].direction, ParamDirection::In);
  EXPECT_EQ(delta->params[2].direction, ParamDirection::Retval);

  // The library's only optional parameter: AddWordOpaque's byte array.
  int optional = 0;
  for (const TypeLibInterface* face : ToveldLibrary().interfaces) {
    for (const DispatchMember& member : face->members) {
      // Adds up the counts instead of counting rows, so a second optional parameter in the same
      // member would also make the total differ from 1.
      optional += member.description.cParamsOpt;
      if (member.description.cParamsOpt != 0) {
        EXPECT_EQ(Utf8(member.name), "AddWordOpaque");
        EXPECT_TRUE(member.params[1].optional);
        EXPECT_EQ(member.params[1].type, VT_ARRAY | VT_UI1);
      }
    }
  }
  EXPECT_EQ(optional, 1);

  // Records and interfaces name their type.
  const DispatchMember& search2 = Row(collection, 32);
  // The checks below read parameters by position, so the row is first confirmed to be Search2. Its
  // parameters 0 and 3 are `query` and `Results`, both records, whereas Search, id 9, takes its
  // query as an interface.
  ASSERT_EQ(Utf8(search2.name), "Search2");
  EXPECT_EQ(*search2.params[0].record, GUID_Query2);
  EXPECT_EQ(*search2.params[3].record, GUID_QuerySearchResults);
  EXPECT_EQ(*Row(collection, 9).params[0].iid, IID_IQuery);
  // The temporary vector lives until the end of this statement, which is long enough to read the
  // direction; a reference kept from Row would dangle.
  EXPECT_EQ(Row(VtableMembers(Face(u"ICrawler")), 7).params[0].direction, ParamDirection::In);
  EXPECT_EQ(Row(collection, 50).params[0].direction, ParamDirection::In);
}

TEST(ToveldLibTest, EveryGuidIsDistinct) {
  const TypeLibrary& library = ToveldLibrary();
  std::vector<std::string> guids = {StringFromGuid(*library.libid)};
  for (const auto* faces : {&library.interfaces, &library.events}) {
    for (const TypeLibInterface* face : *faces) guids.push_back(StringFromGuid(*face->iid));
  }
  for (const TypeLibCoclass* coclass : library.coclasses) guids.push_back(StringFromGuid(*coclass->clsid));
  for (const TypeLibRecord* record : library.records) guids.push_back(StringFromGuid(*record->guid));
  // One library, 15 interfaces, 5 event interfaces, 14 coclasses and 6 records make 41. Fixing the
  // total keeps the search for duplicates from passing merely because a table is empty.
  EXPECT_EQ(guids.size(), 1u + 15 + 5 + 14 + 6);
  std::sort(guids.begin(), guids.end());
  // Sorting puts equal texts side by side, so comparing neighbours is enough to find a duplicate.
  EXPECT_EQ(std::adjacent_find(guids.begin(), guids.end()), guids.end());
}

// A search filter bound to the library's ISearchFilter.
class ISearchFilterFace : public IDispatch {
 public:
  // BindMembers pairs functions with the library's rows by position, so SetFilterContext belongs
  // to the row with id 1 and AllowDocument to the row with id 2.
  virtual HRESULT SetFilterContext(int32_t context) = 0;
  virtual HRESULT AllowDocument(int32_t document, VARIANT_BOOL* allow) = 0;

 protected:
  // Protected and not virtual: nobody can delete a filter through this interface, whose lifetime
  // is governed by its reference count.
  ~ISearchFilterFace() = default;
};

// DispatchImpl gets this function, not a table, as its template argument, so the table is built on
// first use and then shared by all filters. A mismatch between rows and functions would throw at
// that moment.
const DispatchTable& EvenFilterTable() {
  static const DispatchTable table(
      IID_ISearchFilter, u"ISearchFilter", u"ISearchFilter Interface",
      BindMembers(ToveldLibInterface(IID_ISearchFilter),
                  {Bind<&ISearchFilterFace::SetFilterContext>(), Bind<&ISearchFilterFace::AllowDocument>()}));
  return table;
}

// Allows the documents whose number has the context's parity.
class EvenFilter : public DispatchImpl<ISearchFilterFace, &EvenFilterTable> {
 public:
  using PrimaryInterface = ISearchFilterFace;
  // IDispatch is answered with the same pointer because the filter interface derives from it. Any
  // other id gives null here.
  void* Face(REFIID iid) {
    return iid == IID_ISearchFilter || iid == IID_IDispatch ? static_cast<ISearchFilterFace*>(this) : nullptr;
  }
  HRESULT SetFilterContext(int32_t context) override {
    context_ = context;
    return S_OK;
  }
  // With context 1, document 5 gives 4 % 2 = 0 and is allowed, while document 4 gives 3 % 2 = 1
  // and is not. Comparing with 0 also works below zero, where an odd difference leaves -1.
  HRESULT AllowDocument(int32_t document, VARIANT_BOOL* allow) override {
    *allow = (document - context_) % 2 == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  int32_t context_ = 0;
};

TEST(ToveldLibTest, AClassBindsTheLibrarysRowsToItsFunctions) {
  ComPtr<IDispatch> filter;
  ASSERT_EQ(ComObjectOf<EvenFilter>::Create(IID_IDispatch, filter.OutVoid()), S_OK);
  // Lower case on purpose: the lookup has to find AllowDocument whatever the letter case. The name
  // is a writable array because GetIDsOfNames takes pointers to non-const text.
  char16_t name[] = u"allowdocument";
  char16_t* names[] = {name};
  DISPID id = 0;
  ASSERT_EQ(filter->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 2);

  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_I4;
  argument.lVal = 1;
  // Refers to `argument` instead of copying it, so setting its lVal to 5 below is enough to change
  // what the second call passes.
  DISPPARAMS params{&argument, nullptr, 1, 0};
  ASSERT_EQ(filter->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  argument.lVal = 5;
  VARIANT result;
  VariantInit(&result);
  // Only the document number is passed. The `allow` parameter is the return value, so Invoke
  // supplies its storage and delivers it in `result` as a VT_BOOL.
  ASSERT_EQ(filter->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);

  // Rows and functions that do not match fail where the table is built.
  EXPECT_THROW(BindMembers(ToveldLibInterface(IID_ISearchFilter), {Bind<&ISearchFilterFace::SetFilterContext>()}),
               std::logic_error);
  // Here the number of functions is right but their order is swapped, so a check of the count
  // alone would not catch it; the call above has one function too few.
  EXPECT_THROW(BindMembers(ToveldLibInterface(IID_ISearchFilter), {Bind<&ISearchFilterFace::AllowDocument>(),
                                                                   Bind<&ISearchFilterFace::SetFilterContext>()}),
               std::logic_error);
  // A row described without its call is not callable.
  const TypeLibInterface& face = ToveldLibInterface(IID_ISearchFilter);
  // Built from the rows alone, without Bind, like the tables in Walk: good for type information
  // but with nothing to call. The object passed below is a real filter, so the refusal comes from
  // the table.
  const DispatchTable described(*face.iid, face.name, face.help, VtableMembers(face));
  EXPECT_EQ(described.Invoke(filter.get(), 1, IID_NULL, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // IDispatch is not among the library's own interfaces, and an unknown id throws instead of
  // yielding a null or empty description.
  EXPECT_THROW(ToveldLibInterface(IID_IDispatch), std::logic_error);
}

}  // namespace
}  // namespace Toveld
