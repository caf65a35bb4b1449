// ClassTable: the process's table of class objects, through which clients
// make objects of registered classes by CLSID.
//
// On Linux no client reaches the server from another process: the table is
// in-process, and the contexts only have to meet (a class registered for
// the local server is found by a request that allows the local server).
// CoRegisterClassObject keeps a reference to the class object and gives a
// cookie (never 0); with REGCLS_SUSPENDED the class stays hidden until
// CoResumeClassObjects. CoRevokeClassObject removes the registration of a
// cookie and releases the class object (CO_E_OBJNOTREG for an unknown
// cookie). CoGetClassObject asks the first visible registration of the
// class for `iid`; CoCreateInstance asks its IClassFactory for an object
// and passes on what the factory answers (CLASS_E_NOAGGREGATION among
// others). A class that is not registered, or not visible, or not in the
// allowed contexts gives REGDB_E_CLASSNOTREG. Out pointers are null on
// failure.
//
// Thread-safety: any thread; the table takes its own lock, and class
// objects are called outside it.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"

namespace Toveld {

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr uint32_t CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr uint32_t CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr uint32_t REGCLS_MULTIPLEUSE = 0x1;
inline constexpr uint32_t REGCLS_SUSPENDED = 0x4;

// E_INVALIDARG for a null class object or flags other than the two above;
// E_POINTER for a null cookie.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, uint32_t context, uint32_t flags,
                              uint32_t* cookie);
HRESULT CoResumeClassObjects();
HRESULT CoRevokeClassObject(uint32_t cookie);
HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid, void** object);

}  // namespace Toveld
