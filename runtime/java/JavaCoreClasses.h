// JavaCoreClasses: the java.lang and java.util classes that natives of every
// server class use, with their members. Filled once, by the registration of
// the collection class's natives on the start-up thread, before any native
// can run; read afterwards from any thread without a lock. All null until
// then.
#pragma once

#include <jni.h>

namespace Toveld {

struct JavaCoreClasses {
  jclass string = nullptr;       // java.lang.String (global reference)
  jclass stringArray = nullptr;  // String[] (global reference)
  jclass date = nullptr;         // java.util.Date (global reference)
  jmethodID dateInit = nullptr;  // Date(long)
  jmethodID dateGetTime = nullptr;
  jclass integer = nullptr;  // java.lang.Integer (global reference)
  jmethodID integerInit = nullptr;  // Integer(int)
};

extern JavaCoreClasses g_javaCoreClasses;

}  // namespace Toveld
