// java_registration_probe CLASS_PATH FOLDER: starts a VM on CLASS_PATH and
// registers the natives of the server classes in the server's order, with
// the general log in FOLDER/Toveld.log, then sets up the Java extension API
// twice (as two Java crawlers would). Exits 0 when everything went
// through, 3 when the set-up failed both times; a registration that fails
// ends the process itself.
#include <cstdio>
#include <string>

#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/java/JavaExtensionApi.h"
#include "server/java/CollectionManagerNatives.h"
#include "server/java/CollectionNatives.h"
#include "server/java/DatabaseCrawlerNatives.h"
#include "server/java/DirCrawlerNatives.h"
#include "server/java/HttpCrawlerNatives.h"
#include "server/java/JavaCrawlerNatives.h"
#include "server/java/ServerNatives.h"
#include "tests/java/support/TestJavaVM.h"

int main(int argc, char** argv) {
  using namespace Toveld;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CLASS_PATH FOLDER\n", argv[0]);
    return 2;
  }
  ServerDirectories::Instance().ResetForTesting(std::string(argv[2]) + "/Toveld");
  JNIEnv* env = nullptr;
  StartTestJavaVM(argv[1])->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_2);
  RegisterCollectionManagerNatives(env);
  RegisterCollectionNatives(env);
  RegisterDirCrawlerNatives(env);
  RegisterJavaCrawlerNatives(env);
  RegisterDatabaseCrawlerNatives(env);
  RegisterHttpCrawlerNatives(env);
  RegisterServerNatives(env);
  const JavaExtensionApi* first = InitJavaExtensionApi();
  const JavaExtensionApi* second = InitJavaExtensionApi();
  return first != nullptr && second == first ? 0 : 3;
}
