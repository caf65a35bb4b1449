/*
 * Describes the COM classes the server offers and turns each description into the registry keys
 * that let clients find it. RegisteredClasses ties a coclass of the type library to its ProgIDs
 * and factory kind; ClassScript takes one such entry and returns a tree of keys as data, without
 * touching the registry itself.
 */
#include "server/typelib/RegisteredClasses.h"

#include "platform/com/GuidText.h"
#include "server/typelib/ServerIdentity.h"
#include "server/typelib/ToveldLib.h"

namespace Toveld {

const std::vector<RegisteredClass>& RegisteredClasses() {
  // Built on the first call and kept until the process ends, so callers may hold on to the
  // returned reference. C++ makes this initialization happen once even when threads race.
  static const std::vector<RegisteredClass> classes = [] {
    const TypeLibrary& library = ToveldLibrary();
    auto coclass = [&library](const char16_t* name) { return library.FindCoclass(name); };
    return std::vector<RegisteredClass>{
        {coclass(u"CollectionManager"), "Toveld.CollectionManager.1", "Toveld.CollectionManager",
         "CollectionManager Class", ClassFactoryKind::kSingleton, false},
        {coclass(u"Server"), "Toveld.Server.1", "Toveld.Server", "Server Class", ClassFactoryKind::kSingleton, false},
        {coclass(u"query"), "Toveld.Query.1", "Toveld.Query", "Query Class", ClassFactoryKind::kPerRequest, false},
        {coclass(u"document"), "Toveld.Document.1", "Toveld.Document", "Document Class", ClassFactoryKind::kPerRequest,
         true},
        {coclass(u"Document2"), "Toveld.Document2.1", "Toveld.Document2", "Document2 Class",
         ClassFactoryKind::kPerRequest, true},
        // The script's description differs from the library's help string
        // ("IDocParser Class"); both are what clients have always seen.
        {coclass(u"DocParser"), "Toveld.DocParser.1", "Toveld.DocParser", "DocParser Class",
         ClassFactoryKind::kPerRequest, true},
    };
  }();
  return classes;
}

// REQUIRES: the entry's coclass and its clsid are not null, as both are dereferenced here.
std::vector<RegistrarKey> ClassScript(const RegisteredClass& registered) {
  const std::string clsid = StringFromGuid(*registered.coclass->clsid);
  const std::string libid = StringFromGuid(*ToveldLibrary().libid);
  const std::string description = registered.description;
  auto defaultValue = [](std::string text) { return std::vector<RegistrarValue>{{"", std::move(text)}}; };
  // For the query class, Toveld.Query.1 leads to the clsid, and Toveld.Query leads to the same
  // clsid and names Toveld.Query.1 as CurVer. The top CLSID key is shared by all classes, hence
  // kNoRemove; the class's own key beneath it is kForceRemove. "%MODULE%" is left as literal text
  // in the result.
  return {
      {registered.progId,
       RegistrarKeyKind::kNormal,
       defaultValue(description),
       {{"CLSID", RegistrarKeyKind::kNormal, defaultValue(clsid), {}}}},
      {registered.versionIndependentProgId,
       RegistrarKeyKind::kNormal,
       defaultValue(description),
       {{"CLSID", RegistrarKeyKind::kNormal, defaultValue(clsid), {}},
        {"CurVer", RegistrarKeyKind::kNormal, defaultValue(registered.progId), {}}}},
      {"CLSID",
       RegistrarKeyKind::kNoRemove,
       {},
       {{clsid,
         RegistrarKeyKind::kForceRemove,
         {{"", description}, {"AppID", kAppId}},
         {{"ProgID", RegistrarKeyKind::kNormal, defaultValue(registered.progId), {}},
          {"VersionIndependentProgID", RegistrarKeyKind::kNormal, defaultValue(registered.versionIndependentProgId),
           {}},
          {"Programmable", RegistrarKeyKind::kForceRemove, {}, {}},
          {"LocalServer32", RegistrarKeyKind::kNormal, defaultValue("%MODULE%"), {}},
          {"TypeLib", RegistrarKeyKind::kNormal, defaultValue(libid), {}}}}}},
  };
}

}  // namespace Toveld
