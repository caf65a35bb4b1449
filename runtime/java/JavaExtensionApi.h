// JavaExtensionApi: the server's Java classes as native code calls them,
// looked up once per process.
//
// The classes come from the VM's class path (the server's jar); the record
// holds global references to them, so its members stay valid for the life
// of the VM. A class that cannot be found or bound writes its own
// "Can't initialize <class>" line to the general log and leaves its
// members null; a caller checks the members it needs before using them.
#pragma once

#include <jni.h>

namespace Toveld {

struct JavaExtensionApi {
  // com.toveld.Toveld: the static getObjectFromClass(String jarPath, String
  // className) -> Object, a new object of the class loaded from the jar by a
  // class loader of its own, or null when it cannot be made.
  jclass toveldClass = nullptr;
  jmethodID getObjectFromClass = nullptr;
  // com.toveld.SearchFilter: setFilterContext (I)V and allowDocument (I)Z.
  jclass searchFilterClass = nullptr;
  jmethodID setFilterContext = nullptr;
  jmethodID allowDocument = nullptr;
};

// Looks the API up through `env` on the first call in the process; every
// call gives the same record, also when threads call at once.
// REQUIRES: env belongs to the calling thread, attached to g_javaVM.
const JavaExtensionApi& InitJavaExtensionApi(JNIEnv* env);

}  // namespace Toveld
