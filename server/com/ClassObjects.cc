/*
 * Finds, for a COM class id, the pair of functions that offer its class object to clients and
 * withdraw it again. The register function makes the factory, hands it to COM and gives back a
 * cookie, which the caller keeps for the revoke function. The link between class, factory and
 * object type is the constant table.
 */
#include "server/com/ClassObjects.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ObjectFactory.h"
#include "platform/com/SingletonFactory.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/CollectionManagerObject.h"
#include "server/com/DocParserObject.h"
#include "server/com/Document2Object.h"
#include "server/com/DocumentObject.h"
#include "server/com/QueryObject.h"
#include "server/com/ServerObject.h"

namespace Toveld {

namespace {

template <typename Factory, const CLSID& clsid>
HRESULT RegisterFactory(uint32_t* cookie) {
  ComPtr<IClassFactory> factory;
  const HRESULT made = Factory::Create(factory.Out());
  if (FAILED(made)) return made;
  return CoRegisterClassObject(clsid, factory.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, cookie);
}

void Revoke(uint32_t cookie) { CoRevokeClassObject(cookie); }

struct ClassObjectEntry {
  // Compared by value in FindClassObjectHooks, so a caller's own copy of the id matches too.
  const CLSID* clsid;
  ClassObjectHooks hooks;
};

const ClassObjectEntry kEntries[] = {
    {&CLSID_Server, {&RegisterFactory<SingletonFactory<ServerObject>, CLSID_Server>, &Revoke}},
    {&CLSID_CollectionManager,
     {&RegisterFactory<SingletonFactory<CollectionManagerObject>, CLSID_CollectionManager>, &Revoke}},
    {&CLSID_document, {&RegisterFactory<ObjectFactory<DocumentObject>, CLSID_document>, &Revoke}},
    {&CLSID_Document2, {&RegisterFactory<ObjectFactory<Document2Object>, CLSID_Document2>, &Revoke}},
    {&CLSID_DocParser, {&RegisterFactory<ObjectFactory<DocParserObject>, CLSID_DocParser>, &Revoke}},
    {&CLSID_query, {&RegisterFactory<ObjectFactory<QueryObject>, CLSID_query>, &Revoke}},
};

}  // namespace

// The result points into the constant table, so it stays valid for the whole process and is not
// freed.
const ClassObjectHooks* FindClassObjectHooks(const CLSID& clsid) {
  for (const ClassObjectEntry& entry : kEntries) {
    if (*entry.clsid == clsid) return &entry.hooks;
  }
  return nullptr;
}

}  // namespace Toveld
