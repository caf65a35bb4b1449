// RegisteredClasses: the six classes of ToveldLib that the server registers
// and serves, in the order in which it registers them, each with its
// ProgIDs, the kind of class factory that makes its objects and whether it
// may be aggregated; and the registry script of a class.
//
// The library's other creatable classes (`DatabaseCrawler`, `JavaCrawler`)
// are not registered: clients obtain them from a collection only, and
// creating one by CLSID fails with the class not registered.
#pragma once

#include <vector>

#include "platform/system/Registrar.h"
#include "server/typelib/TypeLibrary.h"

namespace Toveld {

enum class ClassFactoryKind {
  kSingleton,   // one object per process, made at the first request
  kPerRequest,  // a new object per request
};

struct RegisteredClass {
  const TypeLibCoclass* coclass;
  const char* progId;                    // "Toveld.Query.1"
  const char* versionIndependentProgId;  // "Toveld.Query"
  const char* description;               // the default values of its keys
  ClassFactoryKind factory;
  bool aggregatable;  // false: an outer object gets CLASS_E_NOAGGREGATION
};

const std::vector<RegisteredClass>& RegisteredClasses();

// The class's keys under HKEY_CLASSES_ROOT: the versioned ProgID (with
// "CLSID"), the version-independent ProgID (with "CLSID" and "CurVer"), and
// under "CLSID" (never removed) the class's own key, replaced whole, with
// "ProgID", "VersionIndependentProgID", "Programmable" (replaced whole),
// "LocalServer32" = "%MODULE%", the value "AppID" and "TypeLib".
std::vector<RegistrarKey> ClassScript(const RegisteredClass& registered);

}  // namespace Toveld
