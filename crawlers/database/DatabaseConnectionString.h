// DatabaseConnectionString: the ODBC connection string a database crawler
// connects with, and the forms of it that may be logged.
//
// The user name and password are added as the attributes UID and PWD with
// braced values ('}' doubled), after a ';' that closes the configured
// string, so that neither value can end its attribute and add another (a
// database, a driver) of its own.
//
// Thread-safety: any thread.
#pragma once

#include "runtime/Text.h"

namespace Toveld {

// `connection` followed by ";" when it does not end with one, then
// "UID={user};PWD={password};".
WString ComposeConnectionString(const WString& connection, const WString& user, const WString& password);

// `connection` with the value of every "PWD" and "Password" attribute
// (names without regard to letter case) replaced by "********".
WString MaskConnectionSecrets(const WString& connection);

// `text` with every occurrence of `secret` (unless it is empty) replaced by
// "********".
WString HideSecret(const WString& text, const WString& secret);

}  // namespace Toveld
