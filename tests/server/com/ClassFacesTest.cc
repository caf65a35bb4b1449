// The faces each COM class answers, its error-information answer, its
// late-bound table, and the class objects the server registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/automation/Variant.h"
#include "platform/com/ToveldGuids.h"
#include "server/ObjectMap.h"
#include "server/com/CollectionManagerObject.h"
#include "server/com/CollectionObject.h"
#include "server/com/DocParserObject.h"
#include "server/com/Document2Object.h"
#include "server/com/DocumentObject.h"
#include "server/com/QueryObject.h"
#include "server/com/SearchResultsObject.h"
#include "server/com/ServerObject.h"

namespace Toveld {
namespace {

// The pointer stays null when creation fails, and EXPECT_EQ merely records that, so a caller must
// check the result before using it. Every instantiation has the same signature, which lets the
// table below hold them as plain function pointers.
template <typename Object>
IUnknown* Make() {
  IUnknown* object = nullptr;
  EXPECT_EQ(ComObjectOf<Object>::Create(IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  return object;
}

// A collection object over no collection: only its faces are asked.
IUnknown* MakeCollection() {
  // Separate from Make because Create takes a further argument here; the signature is the same, so
  // it fits the same table.
  IUnknown* object = nullptr;
  EXPECT_EQ(ComObjectOf<CollectionObject>::Create(IID_IUnknown, reinterpret_cast<void**>(&object), nullptr), S_OK);
  return object;
}

// Runs one table of expectations over six classes, then looks at the query object by itself, since
// it breaks the error-information rule the others share.
TEST(ClassFacesTest, EachClassAnswersItsFacesAndReportsErrorsForItsOwnInterface) {
  struct Case {
    const char* name;
    IUnknown* (*make)();
    // The interface for which the class must report error information; it is added to the faces
    // that must answer.
    const IID* own;
    std::vector<const IID*> more;
    // Faces that must be refused, chosen close to the class: document and Document2 share
    // IDocumentBase, yet each refuses the other's own interface.
    std::vector<const IID*> none;
  };
  const Case cases[] = {
      {"Server", &Make<ServerObject>, &IID_IServer, {&IID_IDispatch}, {&IID_IConnectionPointContainer}},
      {"CollectionManager", &Make<CollectionManagerObject>, &IID_ICollectionManager,
       {&IID_IDispatch, &IID_IConnectionPointContainer}, {&IID_IServer}},
      {"document", &Make<DocumentObject>, &IID_IDocument, {&IID_IDispatch, &IID_IDocumentBase}, {&IID_IDocument2}},
      {"Document2", &Make<Document2Object>, &IID_IDocument2, {&IID_IDispatch, &IID_IDocumentBase}, {&IID_IDocument}},
      {"DocParser", &Make<DocParserObject>, &IID_IDocParser, {&IID_IDispatch}, {&IID_IDocument}},
      {"collection", &MakeCollection, &IID_ICollection, {&IID_IDispatch, &IID_IConnectionPointContainer},
       {&IID_ICollectionManager}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IUnknown> object(c.make());
    ASSERT_TRUE(object);
    std::vector<const IID*> answered = c.more;
    answered.push_back(c.own);
    for (const IID* iid : answered) {
      ComPtr<IUnknown> face;
      EXPECT_EQ(object->QueryInterface(*iid, face.OutVoid()), S_OK);
      // Every face leads back to the one identity.
      ComPtr<IUnknown> identity;
      face->QueryInterface(IID_IUnknown, identity.OutVoid());
      // COM identity is a comparison of IUnknown pointers, so asking any face for IUnknown must
      // give the very pointer the object was created with.
      EXPECT_EQ(identity.get(), object.get());
    }
    for (const IID* iid : c.none) {
      ComPtr<IUnknown> face;
      EXPECT_EQ(object->QueryInterface(*iid, face.OutVoid()), E_NOINTERFACE);
    }
    ComPtr<ISupportErrorInfo> errors;
    // An ASSERT, because the next two lines call through the pointer.
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, errors.OutVoid()), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(*c.own), S_OK);
    // document and Document2 do answer IDocumentBase above, but error information is promised for
    // the own interface alone, so they say S_FALSE here as well.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDocumentBase), S_FALSE);
  }
  // The query object has no error information.
  ComPtr<IUnknown> query(Make<QueryObject>());
  ComPtr<IUnknown> face;
  // This success shows the object is alive and answering, so the refusal below concerns
  // ISupportErrorInfo alone.
  EXPECT_EQ(query->QueryInterface(IID_IDispatch, face.OutVoid()), S_OK);
  EXPECT_EQ(query->QueryInterface(IID_ISupportErrorInfo, face.OutVoid()), E_NOINTERFACE);
}

TEST(ClassFacesTest, LateBoundCallsReachTheMembersOfBothDocumentFaces) {
  // Here each table just has to build without throwing; calls through a table are tried below for
  // Document2.
  for (auto table : {&ServerObjectTable, &CollectionManagerObjectTable, &DocumentObjectTable, &DocumentObjectBaseTable,
                     &Document2ObjectTable, &Document2ObjectBaseTable, &DocParserObjectTable, &CollectionObjectTable,
                     &QueryObjectTable, &SearchResultsObjectTable}) {
    EXPECT_NO_THROW(table());
  }
  ComPtr<IUnknown> object(Make<Document2Object>());
  ComPtr<ToveldLib::IDocument2> document;
  ComPtr<ToveldLib::IDocumentBase> base;
  object->QueryInterface(IID_IDocument2, document.OutVoid());
  object->QueryInterface(IID_IDocumentBase, base.OutVoid());
  // Two different values, so an id that reached the wrong member would show. Both are set through
  // IDocument2 and read back late-bound.
  document->put_Language(7);
  document->put_DataLength(12);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // Reads lVal without looking at the result's type, so it suits only ids of 32-bit integer
  // properties.
  const auto get = [&](IDispatch* face, DISPID id) {
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    uint32_t argError = 0;
    EXPECT_EQ(face->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, &exception, &argError), S_OK);
    return result.lVal;
  };
  // Id 1 gives the language through either face, so both dispatch to the same object's state.
  EXPECT_EQ(get(base.get(), 1), 7);
  EXPECT_EQ(get(document.get(), 1), 7);
  EXPECT_EQ(get(document.get(), 5), 12);
}

TEST(ClassFacesTest, TheObjectMapServesTheseClasses) {
  std::vector<const CLSID*> served;
  for (const ObjectMapEntry& entry : g_objectMap) {
    // An entry has both functions or neither: a class object that could be registered but not
    // revoked, or the reverse, fails here.
    EXPECT_EQ(entry.registerClassObject == nullptr, entry.revokeClassObject == nullptr);
    // Entries without the functions may stand in the map, but they do not count as served.
    if (entry.registerClassObject != nullptr) served.push_back(entry.registration->coclass->clsid);
  }
  for (const CLSID* clsid : {&CLSID_Server, &CLSID_CollectionManager, &CLSID_document, &CLSID_Document2,
                             &CLSID_DocParser, &CLSID_query}) {
    // Compares addresses, not GUID contents, so the map must point at these same CLSID objects; an
    // equal copy would not be found. Further served classes would not fail the test.
    EXPECT_NE(std::find(served.begin(), served.end(), clsid), served.end());
  }
}

}  // namespace
}  // namespace Toveld
