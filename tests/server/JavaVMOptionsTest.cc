// What the server starts its Java VM with: the option list and its dump,
// the install folders, where libjvm is looked for, and the start-up
// failures that need no VM.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/Log.h"
#include "server/InstallDirectories.h"
#include "server/JavaVMOptions.h"
#include "server/JvmLibrary.h"
#include "server/ServerConfig.h"
#include "server/StartJavaVM.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

// Each test gets a server tree of its own. Tests write server.xml before they construct
// ServerConfig, which takes no arguments and finds the file in that tree.
class JavaVMOptionsTest : public ::testing::Test {
 protected:
  // `attributes` is put straight after the element name, so it must be empty or begin with a
  // blank.
  void WriteJavaInterfaces(const std::string& attributes, const std::string& inside) {
    WriteWholeFile(tree_.BinDir() + "server.xml",
                   "<ToveldServer><JavaInterfaces" + attributes + ">" + inside + "</JavaInterfaces></ToveldServer>");
  }

  // Leaves out extraInfo, so that a whole list can be compared by text and order.
  static std::vector<std::string> Texts(const std::vector<JavaOption>& options) {
    std::vector<std::string> texts;
    for (const JavaOption& option : options) texts.push_back(option.text);
    return texts;
  }

  ScopedServerTree tree_;
};

TEST_F(JavaVMOptionsTest, CheckingDebuggerAndConfiguredOptionsInOrderWithTheStopSignalsKept) {
  WriteJavaInterfaces(" JNIValidate=\"Y\" Debug=\"yes\" DumpJavaOptions=\"Y\"",
                      "<JvmOptions><Option>-Xmx64m</Option>"
                      "<Option>-Djavax.net.ssl.keyStorePassword=hunter2</Option></JvmOptions>");
  const ServerConfig config;
  const std::vector<JavaOption> options = BuildJavaVMOptions(config, "/srv/t", "/srv/t/bin", nullptr);
  // The order is part of the check: four fixed options, those the attributes switch on, the
  // configured ones as written, and last -Xrs with the registry's export. -Xrs keeps the VM from
  // handling signals such as SIGTERM, which therefore stay with the program.
  const std::vector<std::string> expected = {
      "-Djava.class.path=/srv/t/lib/ToveldServer.jar:/srv/t/Tomcat/bin/bootstrap_toveld.jar",
      "-Djava.security.policy=/srv/t/bin/policy.txt",
      "-Dcatalina.home=/srv/t/Tomcat",
      "-Djava.rmi.server.useCodebaseOnly=true",
      "-Xcheck:jni",
      "-verbose:jni",
      "-verbose:gc",
      "-verbose:class",
      "vfprintf",
      "-Xdebug",
      "-Xnoagent",
      "-Djava.compiler=NONE",
      "-Xrunjdwp:transport=dt_socket,server=y,address=9000,suspend=n",
      "-Xmx64m",
      "-Djavax.net.ssl.keyStorePassword=hunter2",
      "-Xrs",
      "--add-exports=java.rmi/sun.rmi.registry=ALL-UNNAMED",
  };
  EXPECT_EQ(Texts(options), expected);
  for (const JavaOption& option : options) {
    // The "vfprintf" option passes its function through extraInfo; every other option must leave
    // it null.
    EXPECT_EQ(option.extraInfo, option.text == "vfprintf" ? reinterpret_cast<void*>(&JvmPrintfHook) : nullptr)
        << option.text;
  }

  DumpJavaVMOptions(options);
  std::string dump =
      "JavaVM args:    \n"
      "version 0x00010002, \n"
      "ignoreUnrecognized is JNI_FALSE, \n"
      "nOptions is 17\n";
  for (size_t i = 0; i < expected.size(); ++i) {
    // Option 14 is the key store password. The VM's list above holds it in clear, while the dump
    // must show only the mask.
    const std::string shown = i == 14 ? "-Djavax.net.ssl.keyStorePassword=********" : expected[i];
    // Indexes are padded to two places: "option[ 9]", then "option[10]".
    dump += (i < 10 ? "    option[ " : "    option[") + std::to_string(i) + "] = '" + shown + "'\n";
  }
  EXPECT_EQ(tree_.GeneralLogLines(), dump);
}

TEST_F(JavaVMOptionsTest, ClassPathTakesTheVariableWhenSetEvenEmpty) {
  WriteJavaInterfaces("", "");
  const ServerConfig config;
  const std::string jars = "-Djava.class.path=/r/lib/ToveldServer.jar:/r/Tomcat/bin/bootstrap_toveld.jar";
  EXPECT_EQ(BuildJavaVMOptions(config, "/r", "/r/bin", nullptr).front().text, jars);
  // A null pointer stands for an unset variable and adds nothing, whereas an empty one still adds
  // the separator.
  EXPECT_EQ(BuildJavaVMOptions(config, "/r", "/r/bin", "").front().text, jars + ":");
  EXPECT_EQ(BuildJavaVMOptions(config, "/r", "/r/bin", "/x.jar:/y").front().text, jars + ":/x.jar:/y");
  // Nothing optional: the four fixed options, -Xrs and the registry's export.
  EXPECT_EQ(BuildJavaVMOptions(config, "/r", "/r/bin", nullptr).size(), 6u);
}

TEST_F(JavaVMOptionsTest, RmiLogAddsTheCallAndLoaderLogs) {
  WriteJavaInterfaces(" RMILog=\"Y\"", "");
  const ServerConfig config;
  const std::vector<std::string> texts = Texts(BuildJavaVMOptions(config, "/r", "/r/bin", nullptr));
  // Starts after the four fixed options, so the two log options must come directly behind them and
  // before -Xrs.
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 4, texts.end()),
            (std::vector<std::string>{"-Djava.rmi.server.logCalls=true", "-Dsun.rmi.loader.logLevel=VERBOSE", "-Xrs",
                                      "--add-exports=java.rmi/sun.rmi.registry=ALL-UNNAMED"}));
}

TEST(JavaOptionMaskTest, SecretValuesAreMaskedByTheOptionName) {
  // Only the name before the first '=' decides, in either case of letters, and everything after
  // that '=' is hidden: "x=y" goes as a whole. An empty value is masked like a full one, an option
  // without '=' stays as it is, and "password" inside a value does not count. The mask has eight
  // stars for the seven letters of "hunter2", so it does not give the length away.
  const std::pair<const char*, const char*> cases[] = {
      {"-Djavax.net.ssl.keyStorePassword=hunter2", "-Djavax.net.ssl.keyStorePassword=********"},
      {"-Ddb.PASSWD=x=y", "-Ddb.PASSWD=********"},
      {"-Dclient.secret=", "-Dclient.secret=********"},
      {"-Dpassword", "-Dpassword"},
      {"-Dnote=my password is long", "-Dnote=my password is long"},
      {"-Xmx64m", "-Xmx64m"},
  };
  for (const auto& [option, shown] : cases) EXPECT_EQ(MaskedOptionText(option), shown) << option;
}

// The hook takes a va_list as vfprintf does, and only a variadic function can make one. It must
// return 1 whatever the length of the text.
void CallPrintfHook(const char* format, ...) {
  va_list args;
  va_start(args, format);
  EXPECT_EQ(JvmPrintfHook(stderr, format, args), 1);
  va_end(args);
}

TEST_F(JavaVMOptionsTest, PrintfHookWritesTheVmTextToTheGeneralLogCut) {
  CallPrintfHook("[%s loaded %d classes]", "vm", 42);
  CallPrintfHook("%s", std::string(3000, 'x').c_str());
  // Each call makes a line of its own although the texts have no line break, and of the 3000
  // characters only the first 1023 are kept.
  EXPECT_EQ(tree_.GeneralLogLines(), "[vm loaded 42 classes]\n" + std::string(1023, 'x') + "\n");
}

TEST(InstallDirectoriesTest, RootIsTheProgramFolderParent) {
  struct Case {
    const char* program;
    const char* root;
    const char* folder;
  };
  // A program directly under /bin has the empty string as its root. For "bin/toveld" the folder
  // has no parent to cut to, so root and folder are both "bin". A bare name has no folder at all,
  // and both outputs must keep what the caller put in.
  const Case cases[] = {
      {"/opt/t/bin/toveld", "/opt/t", "/opt/t/bin"},
      {"/bin/toveld", "", "/bin"},
      {"bin/toveld", "bin", "bin"},
      {"toveld", "unchanged", "unchanged"},
  };
  for (const Case& c : cases) {
    std::string root = "unchanged";
    std::string folder = "unchanged";
    InstallDirectoriesOf(c.program, root, folder);
    EXPECT_EQ(root, c.root) << c.program;
    EXPECT_EQ(folder, c.folder) << c.program;
  }
}

TEST(JvmLibraryTest, CandidatesAreAbsoluteServerThenClient) {
  EXPECT_EQ(JvmLibraryPaths(u"/jdk"),
            (std::vector<std::string>{"/jdk/lib/server/libjvm.so", "/jdk/lib/client/libjvm.so"}));
  // A relative home gives no candidate at all, rather than one that depends on the working
  // directory.
  EXPECT_EQ(JvmLibraryPaths(u"jdk"), std::vector<std::string>{});

  const char* saved = std::getenv("JAVA_HOME");
  // Copied because setenv may invalidate the pointer getenv gave. The environment belongs to the
  // whole process, so the value is put back for later tests.
  const std::string savedValue = saved == nullptr ? "" : saved;
  setenv("JAVA_HOME", "/home/jdk", 1);
  // With no configured home, the two paths under JAVA_HOME come first and two further ones follow.
  std::vector<std::string> paths = JvmLibraryPaths(u"");
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(paths[0], "/home/jdk/lib/server/libjvm.so");
  EXPECT_EQ(paths[1], "/home/jdk/lib/client/libjvm.so");
  // Both sides are resolved first, since the same library may be reached through different
  // symbolic links.
  EXPECT_EQ(std::filesystem::canonical(paths[2]), std::filesystem::canonical(TOVELD_JVM_LIBRARY));
  setenv("JAVA_HOME", "relative/jdk", 1);
  // A relative JAVA_HOME is passed over, which leaves the two further candidates.
  EXPECT_EQ(JvmLibraryPaths(u"").size(), 2u);
  if (saved == nullptr) {
    unsetenv("JAVA_HOME");
  } else {
    setenv("JAVA_HOME", savedValue.c_str(), 1);
  }
}

// A JRE home that names a JDK folder whose own lib holds no libjvm: found
// under its jre folder, which the start tries second.
TEST(JvmLibraryTest, AJdkFolderIsFoundThroughItsJreFolder) {
  TempFolder folder;
  const std::string jdk = folder.Child("jdk");
  std::filesystem::create_directories(jdk + "/lib");
  std::filesystem::create_directories(jdk + "/jre/lib/server");
  std::filesystem::create_symlink(TOVELD_JVM_LIBRARY, jdk + "/jre/lib/server/libjvm.so");
  // The folder's lib exists but is empty, so the load fails; the same call succeeds one level
  // down, where the link leads to a real libjvm.
  EXPECT_EQ(LoadJvmLibrary(WidenLatin1(jdk)), nullptr);
  EXPECT_NE(LoadJvmLibrary(WidenLatin1(jdk + "/jre")), nullptr);
}

// Without JavaInterfaces no VM is asked for, which is no failure; a VM
// that cannot be found is a failure the caller reports (nothing is logged
// here).
TEST_F(JavaVMOptionsTest, StartFailuresBeforeAnyVmAreGivenToTheCaller) {
  // No server.xml has been written at this point, so this config has no JavaInterfaces.
  const ServerConfig withoutJava;
  const JavaVMStart none = StartJavaVM(withoutJava);
  EXPECT_FALSE(none.serverClassesBound);
  EXPECT_EQ(none.failure, std::nullopt);
  EXPECT_EQ(tree_.GeneralLogLines(),
            "Can't find " + tree_.BinDir() + "server.xml.  Java interfaces are not available\n"
            "Java interfaces are not available\n");

  TempFolder empty;
  WriteJavaInterfaces("", "<JREHome>" + empty.path() + "</JREHome>");
  // The first half has left lines in the general log. Resetting the log and removing its file lets
  // the last check see only what the second start writes.
  ResetGeneralLogForTesting();
  std::filesystem::remove(tree_.GeneralLogPath());
  const ServerConfig emptyHome;
  const JavaVMStart failed = StartJavaVM(emptyHome);
  EXPECT_FALSE(failed.serverClassesBound);
  // Must stop the test when there is no failure text, because the next lines dereference it.
  ASSERT_TRUE(failed.failure);
  EXPECT_EQ(failed.failure->rfind("Can't find libjvm.so.  ", 0), 0u) << *failed.failure;
  // The message has to name the path that was tried, so that a wrong JREHome can be recognised
  // from it.
  EXPECT_NE(failed.failure->find(empty.path() + "/lib/server/libjvm.so"), std::string::npos) << *failed.failure;
  EXPECT_EQ(tree_.GeneralLogLines(), "");
}

}  // namespace
}  // namespace Toveld
