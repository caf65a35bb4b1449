/*
 * Brings up the Java side in two passes that share the pointer g_javaVM: the first loads libjvm,
 * creates the VM, stores the pointer and binds the natives; the second reads the pointer back,
 * publishes over RMI and then starts the web applications. Both build the option list from the
 * same configuration, the second only for its first entry and the root directory. A failure that
 * must end the start travels back as text in the result, while a missing class or method, or a web
 * application that throws, is logged and passed over. Java exceptions are dealt with between
 * steps, since few JNI calls are allowed while one is pending.
 */
#include "server/StartJavaVM.h"

#include <dlfcn.h>
#include <jni.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "crawlers/java/JavaExtensionNatives.h"
#include "runtime/Format.h"
#include "runtime/HostAddress.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaException.h"
#include "runtime/java/JavaStrings.h"
#include "runtime/java/JavaVirtualMachine.h"
#include "server/InstallDirectories.h"
#include "server/JavaVMOptions.h"
#include "server/JvmLibrary.h"
#include "server/java/CollectionManagerNatives.h"
#include "server/java/CollectionNatives.h"
#include "server/java/DatabaseCrawlerNatives.h"
#include "server/java/DirCrawlerNatives.h"
#include "server/java/HttpCrawlerNatives.h"
#include "server/java/JavaCrawlerNatives.h"
#include "server/java/ServerNatives.h"

namespace Toveld {

namespace {

using CreateJavaVMFunction = jint(JNICALL*)(JavaVM**, void**, void*);

constexpr char kBootstrapClass[] = "com/toveld/server/Bootstrap";
constexpr char kStartupClass[] = "com/toveld/server/Startup";

// The static method of `type`, or null (logged, with the VM's error
// cleared) when the class has no such method.
jmethodID FindStartMethod(JNIEnv* env, jclass type, const char* className, const char* name, const char* signature) {
  // A failed lookup leaves a NoSuchMethodError pending as well as returning null, so it is cleared
  // here and callers need only test the pointer before they go on with JNI.
  jmethodID method = env->GetStaticMethodID(type, name, signature);
  if (method == nullptr) {
    env->ExceptionClear();
    OutputToGeneralLog("Can't find %s.%s%s; it is not called", className, name, signature);
  }
  return method;
}

// A new Java string of 8-bit (UTF-8) text.
jstring JavaStringOfUtf8(JNIEnv* env, const std::string& text) { return WStringToJString(env, UTF8ToWide(text)); }

// True when every IPv4 address the name stands for is a loopback address.
bool IsLoopbackName(const WString& name) {
  const HostAddress address(ToUtf8String(name), 0);
  for (uint32_t ip : address.addresses()) {
    if ((reinterpret_cast<const unsigned char*>(&ip)[0]) != 127) return false;
  }
  return true;
}

// The natives of the server classes, in the order their registrations
// depend on, each followed by its line. The crawler classes' natives come
// between the collections' and the server's: directory, Java, database,
// then HTTP crawler (the directory class's registration caches the records
// all four use). The extension classes' natives are bound
// later, by the extension API's set-up; their tables are ready from here.
void RegisterServerClasses(JNIEnv* env) {
  InstallJavaExtensionNatives();
  RegisterCollectionManagerNatives(env);
  OutputToGeneralLog("Collection Manager setup.");
  RegisterCollectionNatives(env);
  OutputToGeneralLog("Collections setup.");
  RegisterDirCrawlerNatives(env);
  OutputToGeneralLog("Directory Crawler setup.");
  RegisterJavaCrawlerNatives(env);
  OutputToGeneralLog("Java Crawler setup.");
  RegisterDatabaseCrawlerNatives(env);
  OutputToGeneralLog("Database Crawler setup.");
  RegisterHttpCrawlerNatives(env);
  OutputToGeneralLog("Http Crawler setup.");
  RegisterServerNatives(env);
  OutputToGeneralLog("Server setup.");
}

// Publishes the collection manager and the server to Java clients over RMI;
// the reason the server cannot start when the publication failed.
std::optional<std::string> RegisterToRegistry(JNIEnv* env, const ServerConfig& config,
                                              const std::string& classPathOption) {
  // Stays empty when the class or the method is missing: the caller then goes on without RMI. Only
  // an exception thrown by the Java method fills it and so ends the start.
  std::optional<std::string> failure;
  jclass startup = env->FindClass(kStartupClass);
  if (startup == nullptr) {
    env->ExceptionClear();
    OutputToGeneralLog("Can't find %s; Java clients can't reach the server over RMI", kStartupClass);
    return failure;
  }
  jmethodID registerToRegistry =
      FindStartMethod(env, startup, kStartupClass, "registerToRegistry",
                      "(Ljava/lang/String;IILjava/lang/String;)Lcom/toveld/server/CollectionManagerImpl;");
  if (registerToRegistry != nullptr) {
    const WString machine = config.GetRMIMachineName();
    // An empty machine name is passed on to Java as it is, without this warning.
    if (!machine.empty() && !IsLoopbackName(machine)) {
      OutputToGeneralLog("RMI is published on %ls, which is not a loopback address: every host that reaches it can "
                         "call the server", machine);
    }
    jstring machineName = WStringToJString(env, machine);
    jstring classPath = JavaStringOfUtf8(env, classPathOption);
    // The variable arguments are not checked against the signature string, so their order and
    // types must follow it by hand: string, int, int, string.
    jobject manager = env->CallStaticObjectMethod(startup, registerToRegistry, machineName, config.GetRMIRegistryPort(),
                                                  config.GetCodeBasePort(), classPath);
    // Java clients are the only way to reach the server: without them it
    // must not run.
    if (env->ExceptionCheck()) {
      failure = Format("Can't publish the server over RMI (RMIRegistryPort=%d CodeBasePort=%d): %s",
                       config.GetRMIRegistryPort(), config.GetCodeBasePort(), TakeJavaExceptionText(env));
    }
    // This native thread does not return into Java after the call, so nothing would free its local
    // references; each is deleted by hand. DeleteLocalRef is among the calls JNI allows with an
    // exception pending.
    env->DeleteLocalRef(manager);
    env->DeleteLocalRef(classPath);
    env->DeleteLocalRef(machineName);
  }
  env->DeleteLocalRef(startup);
  return failure;
}

// Starts the embedded web container and adds each configured application.
void StartWebApplications(JNIEnv* env, jclass bootstrap, jstring root, const ServerConfig& config) {
  jmethodID initialize = FindStartMethod(env, bootstrap, kBootstrapClass, "initializeEmbededTomcat",
                                         "(Ljava/lang/String;ILjava/lang/String;)V");
  jmethodID addApplication = FindStartMethod(env, bootstrap, kBootstrapClass, "addApplication",
                                             "(IZILjava/lang/String;Ljava/lang/String;)V");
  // Both methods are looked up before either is called, so the container is not started when there
  // would be no way to add applications to it.
  if (initialize == nullptr || addApplication == nullptr) return;

  jstring authentication = WStringToJString(env, config.GetAuthentication());
  env->CallStaticVoidMethod(bootstrap, initialize, root, config.GetLogLevel(), authentication);
  if (env->ExceptionCheck()) {
    // ExceptionDescribe prints the exception to standard error and also clears it, so the cleanup
    // and the caller's later check find none pending. No application is added in this case.
    env->ExceptionDescribe();
    OutputToGeneralLog("Failed to initialize Embeded Engine");
  } else {
    for (const ServerConfig::Application& application : config.GetApplications()) {
      jstring applicationRoot = WStringToJString(env, application.root);
      jstring name = WStringToJString(env, application.name);
      // The arguments follow "(IZILjava/lang/String;Ljava/lang/String;)V": the application's own
      // port, the secure flag, the RMI registry port, then root and name. Swapping the two ports
      // would compile and go unnoticed here.
      env->CallStaticVoidMethod(bootstrap, addApplication, application.port,
                                static_cast<jboolean>(application.secure ? JNI_TRUE : JNI_FALSE),
                                config.GetRMIRegistryPort(), applicationRoot, name);
      // An application that throws is logged and the loop goes on to the next; the setup line is
      // written only for one that did not throw.
      if (!LogJavaException(env, "Failed to initialize Application %ls", application.name)) {
        OutputToGeneralLog("%ls setup port=%d secure=%s", application.name, application.port,
                           application.secure ? "true" : "false");
      }
      // Freed in each round, so the number of live references does not grow with the number of
      // configured applications.
      env->DeleteLocalRef(name);
      env->DeleteLocalRef(applicationRoot);
    }
  }
  env->DeleteLocalRef(authentication);
}

// Why no libjvm.so could be loaded for the JRE home `home`: where it was
// looked for (and why a file there did not load), and what to set.
std::string JvmNotFound(const WString& home, const std::vector<std::string>& failures) {
  // A relative home such as "jdk/jre" is reported by itself, without the list of paths. An empty
  // home is not an error here and falls through to the list.
  if (!home.empty() && home[0] != u'/') {
    return Format("Can't find libjvm.so: JREHome \"%ls\" in server.xml is not an absolute path", home);
  }
  std::string looked;
  // The same two homes, in the same order, as StartJavaVM tries; a place added there must be added
  // here too, or the message would leave it out.
  for (const WString& installation : {home, home + u"/jre"}) {
    for (const std::string& path : JvmLibraryPaths(installation)) looked += (looked.empty() ? "" : ", ") + path;
  }
  std::string line = Format("Can't find libjvm.so.  Please make sure that JREHome in server.xml names a Java "
                            "installation, or leave it empty for the JDK the server was built with (looked for %s)",
                            looked);
  for (const std::string& failure : failures) line += "; " + failure;
  return line;
}

// The options the VM of this program starts with.
std::vector<JavaOption> ProgramJavaVMOptions(const ServerConfig& config, std::string& root) {
  // `root` is an output: the caller gets the installation root along with the options and needs it
  // later for the Java calls.
  std::string program;
  GetInstallDirectories(root, program);
  return BuildJavaVMOptions(config, root, program, std::getenv("CLASSPATH"));
}

// The streams, their log level and the natives, once the VM runs; false
// when the server classes are not there.
bool StartJavaSide(JNIEnv* env, const std::string& root, const ServerConfig& config) {
  jclass bootstrap = env->FindClass(kBootstrapClass);
  if (bootstrap == nullptr) {
    env->ExceptionClear();
    OutputToGeneralLog("Can't find Bootstrap class.  Make sure ToveldServer.jar exists and is in the lib directory");
    // Returns before any native is bound, so the result of StartJavaVM says that the server cannot
    // be published, though the VM keeps running.
    return false;
  }
  jstring rootString = JavaStringOfUtf8(env, root);
  if (jmethodID redirect =
          FindStartMethod(env, bootstrap, kBootstrapClass, "redirectStreams", "(Ljava/lang/String;)V")) {
    env->CallStaticVoidMethod(bootstrap, redirect, rootString);
    if (env->ExceptionCheck()) {
      // Cleared so that the log level and the registrations below can still make JNI calls; a
      // failed redirection does not stop the start.
      env->ExceptionClear();
      OutputToGeneralLog("Java Stream redirection failed.");
    }
  }
  if (jmethodID setLogLevel = FindStartMethod(env, bootstrap, kBootstrapClass, "setLogLevel", "(I)V")) {
    env->CallStaticVoidMethod(bootstrap, setLogLevel, config.GetLogLevel());
    LogJavaException(env, "Java.log's level %d could not be set", config.GetLogLevel());
  }
  env->DeleteLocalRef(rootString);
  env->DeleteLocalRef(bootstrap);
  RegisterServerClasses(env);
  return true;
}

}  // namespace

std::optional<std::string> PublishJavaInterfaces(const ServerConfig& config) {
  JavaVM* vm = g_javaVM.load();
  JNIEnv* env = nullptr;
  // GetEnv succeeds only on a thread attached to the VM, as the one that created it is. With no
  // VM, or on an unattached thread, nothing is published and the empty result does not count as a
  // failure.
  if (vm == nullptr || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2) != JNI_OK) return std::nullopt;
  jclass bootstrap = env->FindClass(kBootstrapClass);
  if (bootstrap == nullptr) {
    env->ExceptionClear();
    return std::nullopt;
  }
  std::string root;
  const std::vector<JavaOption> options = ProgramJavaVMOptions(config, root);
  // RegisterToRegistry takes the first option's text as the class path, so BuildJavaVMOptions must
  // keep that option first. RMI comes before the web applications, which are handed the registry
  // port, and a failure here skips them.
  std::optional<std::string> failure = RegisterToRegistry(env, config, options.front().text);
  if (!failure && !config.GetApplications().empty()) {
    jstring rootString = JavaStringOfUtf8(env, root);
    StartWebApplications(env, bootstrap, rootString, config);
    env->DeleteLocalRef(rootString);
  }
  env->DeleteLocalRef(bootstrap);
  if (failure) return failure;

  // Catches an exception still pending from the steps above. It is printed and logged, but the
  // empty result lets the server run on.
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    OutputToGeneralLog("Java VM Failed to Initialized");
    return std::nullopt;
  }
  OutputToGeneralLog("Started Java VM RMIRegistryPort=%d CodeBasePort=%d", config.GetRMIRegistryPort(),
                     config.GetCodeBasePort());
  if (config.UseDebug()) OutputToGeneralLog("Java Debugger started on port %d", config.GetDebugPort());
  return std::nullopt;
}

JavaVMStart StartJavaVM(const ServerConfig& config) {
  if (!config.UseJavaInterfaces()) {
    OutputToGeneralLog("Java interfaces are not available");
    // The default result: no classes bound and no failure text, which tells the caller to go on
    // without Java.
    return {};
  }
  if (const std::optional<std::string> port = config.FindBadJavaPort()) {
    return {false,
            Format("server.xml gives %s, which is not a port (a number from 1 to 65535), so the server does not start",
                   *port)};
  }
  const WString home = config.GetJREHome();
  std::vector<std::string> failures;
  void* library = LoadJvmLibrary(home, &failures);
  // The second try covers an installation that keeps its runtime in a "jre" subdirectory. Both
  // tries add to the same `failures`, so the message can give the reasons from each.
  if (library == nullptr) library = LoadJvmLibrary(home + u"/jre", &failures);
  if (library == nullptr) return {false, JvmNotFound(home, failures)};
  auto create = reinterpret_cast<CreateJavaVMFunction>(::dlsym(library, "JNI_CreateJavaVM"));
  if (create == nullptr) {
    return {false, "Can't find JNI_CreateJavaVM.  Please report the version of your Java runtime to "
                   "support@toveld.example"};
  }
  OutputToGeneralLog("jvm.dll loaded");

  std::string root;
  const std::vector<JavaOption> options = ProgramJavaVMOptions(config, root);
  if (config.DumpJavaOptions()) DumpJavaVMOptions(options);

  std::vector<::JavaVMOption> vmOptions;
  for (const JavaOption& option : options) {
    // Each entry only points into the strings of `options`, which must therefore stay alive and
    // unchanged until the VM is created. The cast is there because JNI declares the field as a
    // plain char*; the text is not meant to be written to.
    vmOptions.push_back(::JavaVMOption{const_cast<char*>(option.text.c_str()), option.extraInfo});
  }
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_2;
  args.nOptions = static_cast<jint>(vmOptions.size());
  args.options = vmOptions.data();
  // With JNI_FALSE the VM refuses to start on an option it does not know, so a mistyped option
  // ends the start instead of being dropped silently.
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  // JNI_CreateJavaVM gives 0 on success and a negative code on failure; `vm` and `env` are used
  // only after this test.
  if (const jint created = create(&vm, reinterpret_cast<void**>(&env), &args); created < 0) {
    return {false, Format("Couldn't create java virtual machine (JNI_CreateJavaVM gave %d; the VM says why on "
                          "standard error)",
                          static_cast<int>(created))};
  }
  // Set only once the VM exists and before the natives are bound; until then it tells
  // PublishJavaInterfaces that there is nothing to publish.
  g_javaVM = vm;
  OutputToGeneralLog("JVM started");
  // Missing server classes give false with no failure text, so the start is not ended by them.
  return {StartJavaSide(env, root, config), std::nullopt};
}

}  // namespace Toveld
