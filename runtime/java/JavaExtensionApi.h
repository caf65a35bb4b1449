// JavaExtensionApi: the Java extension classes (com.toveld) as native code
// calls them, set up once per process: every class, method and field that
// native code uses, looked up from the VM's class path (the server's jar),
// and the natives of Toveld, CustomCrawler, DocumentBase and Document
// bound.
//
// The natives are implemented by the crawlers library, which installs its
// tables with SetJavaExtensionNatives before anything can call
// InitJavaExtensionApi (at VM start, and again before each Java crawler's
// own call).
//
// Set-up steps, in order; the first that fails writes its line to the
// general log, clears the pending Java exception and ends the set-up, which
// the next call then runs again (keeping the global references already
// made): java.lang.Integer, java.lang.String,
// com.toveld.server.JavaCrawlerParameterInfo, com.toveld.Toveld (table A),
// com.toveld.CustomCrawler (table B), com.toveld.DocumentBase (table C),
// com.toveld.Document (table D), com.toveld.SearchFilter. A step's line is
// "Can't initialize <class>" with the class in dotted form.
//
// Thread-safety: any thread, attached to the VM or not (a call attaches it
// for its own length). Set-ups never overlap; once one has succeeded, a
// call is one atomic load. The record never changes after that.
#pragma once

#include <jni.h>

#include <span>

namespace Toveld {

struct JavaExtensionApi {
  jclass integerClass = nullptr;  // java.lang.Integer
  jmethodID integerInit = nullptr;  // Integer(int)
  jclass stringClass = nullptr;     // java.lang.String
  // com.toveld.server.JavaCrawlerParameterInfo
  jfieldID parameterName = nullptr;
  jfieldID parameterDisplayName = nullptr;
  jfieldID parameterType = nullptr;
  jfieldID parameterValue = nullptr;
  // com.toveld.Toveld: the static getObjectFromClass(String jarPath, String
  // className) -> Object, a new object of the class loaded from the jar by a
  // class loader of its own; it throws what kept it from being made
  // (JavaExtensionObject.h).
  jclass toveldClass = nullptr;
  jmethodID getObjectFromClass = nullptr;
  // com.toveld.CustomCrawler: the base of every Java crawler.
  jclass customCrawlerClass = nullptr;
  jmethodID readCrawlerInfo = nullptr;   // (String path)
  jmethodID writeCrawlerInfo = nullptr;  // (String path)
  jmethodID crawl = nullptr;             // (boolean smartRecrawl)
  jmethodID getAttributes = nullptr;     // () -> AttributeInformation[]
  jmethodID getParameters = nullptr;     // () -> JavaCrawlerParameterInfo[]
  jmethodID setParameters = nullptr;     // (String[] names, String[] values)
  jfieldID crawlerPeer = nullptr;        // long: the JavaCrawlerImpl, 0 for none
  // com.toveld.DocumentBase and its subclass com.toveld.Document.
  jclass documentBaseClass = nullptr;
  jfieldID documentPeer = nullptr;  // long: the native document, 0 for none
  jclass documentClass = nullptr;
  jmethodID documentInit = nullptr;  // Document()
  // com.toveld.SearchFilter: setFilterContext (I)V and allowDocument (I)Z.
  jclass searchFilterClass = nullptr;
  jmethodID setFilterContext = nullptr;
  jmethodID allowDocument = nullptr;
};

// The rows bound to each class, in registration order.
struct JavaExtensionNatives {
  std::span<const JNINativeMethod> toveld;
  std::span<const JNINativeMethod> customCrawler;
  std::span<const JNINativeMethod> documentBase;
  std::span<const JNINativeMethod> document;
};

// Installs the tables that the set-up binds. `natives` lives for the rest
// of the process; installing again replaces the tables.
void SetJavaExtensionNatives(const JavaExtensionNatives* natives);

// The record once the set-up has succeeded in this process; null while no
// VM runs, when the thread cannot be attached, when no tables are
// installed, or when a step failed (then each call tries again).
const JavaExtensionApi* InitJavaExtensionApi();

// The record as far as set-ups have filled it, for the bound natives: the
// entries of a class's step and of every earlier step are set before that
// class's natives are bound, and an entry never changes once set. Any
// other entry may still be null.
const JavaExtensionApi& JavaExtensionIds();

}  // namespace Toveld
