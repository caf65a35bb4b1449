/*
 * Builds the Java VM's option list from the server configuration and the two install folders, and
 * writes such a list to the general log. BuildJavaVMOptions only collects text and starts nothing.
 * DumpJavaVMOptions passes every option through MaskedOptionText, so new logging of options should
 * go the same way. JvmPrintfHook is reached from the VM itself, through the pointer stored with
 * the "vfprintf" option.
 */
#include "server/JavaVMOptions.h"

#include <cstdarg>

#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/Text.h"

namespace Toveld {

namespace {

constexpr char kMask[] = "********";

void Add(std::vector<JavaOption>& options, std::string text, void* extraInfo = nullptr) {
  options.push_back(JavaOption{std::move(text), extraInfo});
}

}  // namespace

std::vector<JavaOption> BuildJavaVMOptions(const ServerConfig& config, const std::string& root,
                                             const std::string& program, const char* classPathVariable) {
  std::vector<JavaOption> options;
  std::string classPath = Format("-Djava.class.path=%s/lib/ToveldServer.jar:%s/Tomcat/bin/bootstrap_toveld.jar", root,
                                 root);
  // Appended last, so that classes in the server's own jars are found before those on CLASSPATH.
  if (classPathVariable != nullptr) classPath += Format(":%s", classPathVariable);
  Add(options, std::move(classPath));
  Add(options, Format("-Djava.security.policy=%s/policy.txt", program));
  Add(options, Format("-Dcatalina.home=%s/Tomcat", root));
  Add(options, "-Djava.rmi.server.useCodebaseOnly=true");
  if (config.UseJNIValidate()) {
    for (const char* option : {"-Xcheck:jni", "-verbose:jni", "-verbose:gc", "-verbose:class"}) Add(options, option);
    // JNI takes this hook as an untyped pointer beside the option's name, hence the cast. The
    // function must keep the signature of vfprintf.
    Add(options, "vfprintf", reinterpret_cast<void*>(&JvmPrintfHook));
  }
  if (config.UseDebug()) {
    for (const char* option : {"-Xdebug", "-Xnoagent", "-Djava.compiler=NONE"}) Add(options, option);
    // With server=y the VM listens for a debugger, and with suspend=n it starts without waiting
    // for one.
    Add(options, Format("-Xrunjdwp:transport=dt_socket,server=y,address=%d,suspend=n", config.GetDebugPort()));
  }
  if (config.UseRMILog()) {
    Add(options, "-Djava.rmi.server.logCalls=true");
    Add(options, "-Dsun.rmi.loader.logLevel=VERBOSE");
  }
  for (const std::string& option : config.GetJvmOptions()) Add(options, option);
  Add(options, "-Xrs");
  // The server's read-only RMI registry is the JDK's own, made so.
  Add(options, "--add-exports=java.rmi/sun.rmi.registry=ALL-UNNAMED");
  return options;
}

void DumpJavaVMOptions(const std::vector<JavaOption>& options) {
  OutputToGeneralLog("JavaVM args:    ");
  OutputToGeneralLog("version 0x%08lx, ", int32_t{JNI_VERSION_1_2});
  // This is fixed text, not read from the VM's arguments, so it has to be changed together with
  // the flag the VM is started with.
  OutputToGeneralLog("ignoreUnrecognized is %s, ", "JNI_FALSE");
  OutputToGeneralLog("nOptions is %ld", static_cast<int32_t>(options.size()));
  for (size_t i = 0; i < options.size(); ++i) {
    OutputToGeneralLog("    option[%2d] = '%s'", static_cast<int32_t>(i), MaskedOptionText(options[i].text));
  }
}

std::string MaskedOptionText(const std::string& option) {
  const size_t equals = option.find('=');
  if (equals == std::string::npos) return option;
  // Only the name is lowered and searched; the result is cut from the untouched option.
  // "-Dkey.Password=abc" becomes "-Dkey.Password=********", while "-Dhint=password" is shown
  // whole.
  std::string name = option.substr(0, equals);
  ToLowerInPlace(name);
  for (const char* secret : {"password", "passwd", "secret"}) {
    if (name.find(secret) != std::string::npos) return option.substr(0, equals + 1) + kMask;
  }
  return option;
}

jint JNICALL JvmPrintfHook(FILE*, const char* format, va_list args) {
  char text[1024];
  // The VM's own format and arguments: only the C library can read them.
  std::vsnprintf(text, sizeof text, format, args);
  // The text goes in as an argument, not as the format, because the VM's output may itself contain
  // '%'.
  OutputToGeneralLog("%s", text);
  return 1;
}

}  // namespace Toveld
