/*
 * Starts the one Java VM of the test process on first demand, publishes it in g_javaVM and
 * installs the extension natives.
 */
#include "tests/java/support/TestJavaVM.h"

#include <stdexcept>
#include <string>

#include "crawlers/java/JavaExtensionNatives.h"
#include "runtime/java/JavaVirtualMachine.h"

// AddressSanitizer reads its options here. HotSpot raises and handles SIGSEGV itself in normal
// running, so the sanitizer must leave that signal to it.
extern "C" const char* __asan_default_options() {
  return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}

namespace Toveld {
namespace {

JavaVM* CreateVM(const std::string& classes) {
  // The options point into this string's buffer, so it has to live until JNI_CreateJavaVM returns.
  std::string classPath = "-Djava.class.path=" + classes;
  JavaVMOption options[] = {
      {classPath.data(), nullptr},
      {const_cast<char*>("-Xrs"), nullptr},
      {const_cast<char*>("-Xmx128m"), nullptr},
      {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
      {const_cast<char*>("-XX:-UsePerfData"), nullptr},
  };
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_2;
  args.nOptions = static_cast<jint>(std::size(options));
  args.options = options;
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  void* env = nullptr;
  if (JNI_CreateJavaVM(&vm, &env, &args) != JNI_OK) throw std::runtime_error("cannot start the Java VM");
  g_javaVM = vm;
  InstallJavaExtensionNatives();
  return vm;
}

}  // namespace

JavaVM* StartTestJavaVM(const std::string& classPath) {
  // Only the first call's class path counts; later calls get the same VM whatever they pass.
  static JavaVM* const vm = CreateVM(classPath);
  return vm;
}

JavaVM* StartTestJavaVM() { return StartTestJavaVM(TOVELD_LIB_DIR "/ToveldServer.jar"); }

std::string TestFiltersJarPath() { return TOVELD_JAVA_DIR "/TestFilters.jar"; }

std::string TestCrawlersJarPath() { return TOVELD_JAVA_DIR "/TestCrawlers.jar"; }

}  // namespace Toveld
