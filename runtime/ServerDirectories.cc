#include "runtime/ServerDirectories.h"

#include "runtime/FileSystem.h"
#include "runtime/ProcessWide.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

ProcessWide<ServerDirectories> instance;

// The folder of a file path, ending with '/' (empty when the path has none).
std::string_view FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The parent of a folder that ends with '/', itself ending with '/'. The
// root is its own parent, so a program in "/" never looks at paths relative
// to the current directory.
std::string_view ParentOf(std::string_view folder) {
  if (folder.size() <= 1) return folder;  // "" or "/"
  const size_t slash = folder.rfind('/', folder.size() - 2);
  return slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash + 1);
}

}  // namespace

ServerDirectories::ServerDirectories() { Decide(CurrentProgramPath()); }

ServerDirectories::ServerDirectories(std::string_view programPath) { Decide(programPath); }

ServerDirectories& ServerDirectories::Instance() { return instance.Get(); }

void ServerDirectories::ResetForTesting(std::string_view programPath) { Decide(programPath); }

void ServerDirectories::Decide(std::string_view programPath) {
  const std::string_view programDir = FolderOf(programPath);
  const std::string_view parentDir = ParentOf(programDir);
  const WString program = DecodeSystemName(programDir);
  const WString parent = DecodeSystemName(parentDir);
  if (FileExists(std::string(parentDir) + "conf/parsers.xml")) {
    base = parent;
    conf = parent + u"conf/";
    crawlers = parent + u"crawlers/";
    parsers = parent + u"parsers/";
    collections = parent + u"collections/";
    bin = parent + u"bin/";
    logs = parent + u"logs/";
    filters = parent + u"filters/";
    temp = parent + u"temp/";
  } else {
    base = conf = collections = bin = logs = program;
    crawlers = program + u"crawlers/";
    parsers = program + u"parsers/";
    filters = program + u"filters/";
    temp = program + u"temp/";
  }
}

}  // namespace Toveld
