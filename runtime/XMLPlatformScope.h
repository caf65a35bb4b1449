// XMLPlatformScope: keeps the XML parser library initialised for the
// lifetime of a scope.
//
// The library counts its initialisations: the first scope initialises it,
// and it is terminated when the last scope ends. Scopes nest with each other
// and with a long-lived owner that holds one for the server's life, so a
// reader of a configuration file takes one around its parse and works
// whether or not anyone else has initialised the library.
//
// Thread-safety: the library's own initialise and terminate calls are not
// thread-safe; every scope makes them under one process-wide lock, so scopes
// may begin and end on any thread. Parsers and documents made inside a scope
// must be destroyed before it ends. Initialisation failures
// (xercesc::XMLException) pass to the caller, and the scope then holds
// nothing.
#pragma once

namespace Toveld {

class XMLPlatformScope {
 public:
  XMLPlatformScope();
  ~XMLPlatformScope();
  XMLPlatformScope(const XMLPlatformScope&) = delete;
  XMLPlatformScope& operator=(const XMLPlatformScope&) = delete;
};

}  // namespace Toveld
