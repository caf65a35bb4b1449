// ToveldLib: the server's type library, ToveldLib 1.0 (locale 0x409), the
// COM front's external contract: its enumerations, records, dual
// interfaces, event interfaces and classes, with the GUIDs of
// platform/com/ToveldGuids.h. Names and help strings are kept exactly as the
// library has always spelled them, misspellings included: clients find
// members by these names.
//
// The COM classes build their dispatch tables from the interfaces here:
//   static const DispatchTable table(IID_IQuery, face.name, face.help,
//       BindMembers(ToveldLibInterface(IID_IQuery), {Bind<&IQuery::get_query>(), ...}));
//
// Thread-safety: built on first use; read-only afterwards.
#pragma once

#include "server/typelib/TypeLibrary.h"

namespace Toveld {

const TypeLibrary& ToveldLibrary();

// The library's interface or event interface of that IID. Throws
// std::logic_error for an IID the library does not have.
const TypeLibInterface& ToveldLibInterface(const IID& iid);

}  // namespace Toveld
