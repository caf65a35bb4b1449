// TypeLibraryRegistration: a type library's registration on the machine
// (RegisterTypeLib and UnRegisterTypeLib): its keys in the registry, and its
// records' descriptions, which record arrays need (GetRecordInfoFromGuids).
//
// The keys, under HKEY_CLASSES_ROOT:
//   "TypeLib" (never removed) \ {LIBID} \ "<major>.<minor>" (replaced
//     whole): the default value is the library's help string; "FLAGS" = "0"
//     and "0\win32" = "%MODULE%", the file that holds the library (the
//     program).
//   "Interface" (never removed) \ {IID} (replaced whole) for each interface
//     and event interface: the default value is its name;
//     "ProxyStubClsid32" = the automation marshaller of a dual or of a
//     dispatch interface; "TypeLib" = {LIBID} with the value "Version".
// The records' descriptions live in the process: the registering process
// registers them, and a process that finds the library registered (the
// running server) loads them with LoadRegisteredRecords.
#pragma once

#include <vector>

#include "platform/HResult.h"
#include "platform/system/Registrar.h"
#include "platform/system/RegistryKey.h"
#include "server/typelib/TypeLibrary.h"

namespace Toveld {

std::vector<RegistrarKey> TypeLibraryScript(const TypeLibrary& library);

// S_OK, or the failing registry call's code as an HRESULT (the keys written
// before it stay).
HRESULT RegisterTypeLib(const TypeLibrary& library, const RegistryKey& classesRoot,
                        const RegistrarReplacements& replacements);
HRESULT UnRegisterTypeLib(const TypeLibrary& library, const RegistryKey& classesRoot,
                          const RegistrarReplacements& replacements);

// Registers the records' descriptions in this process when the library's
// version key exists: S_OK; TYPE_E_LIBNOTREGISTERED (nothing registered)
// when it does not.
HRESULT LoadRegisteredRecords(const TypeLibrary& library, const RegistryKey& classesRoot);

}  // namespace Toveld
