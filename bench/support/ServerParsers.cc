/*
 * Puts a parser library and its configuration into a server tree, then has DocParser load the
 * parsers.
 */
#include "bench/support/ServerParsers.h"

#include <filesystem>
#include <string>

#include "parsers/DocParser.h"

namespace Toveld {

void InstallServerParsers(const Testing::ManagerTree& tree, const char* fennick, const char* parsersXml) {
  const std::string parsers = tree.BinDir() + "parsers/";
  std::filesystem::create_directories(parsers);
  // This and the copy below throw when their target exists, so a tree takes one call.
  std::filesystem::create_symlink(fennick, parsers + "libFennick.so");
  std::filesystem::copy_file(parsersXml, tree.BinDir() + "parsers.xml");
  DocParser::Instance().LoadParsers();
}

}  // namespace Toveld
