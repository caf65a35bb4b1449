/*
 * Fills a test tree's bin directory with the message and stop word files of the build, and reads
 * and writes the collection list there. List and Listed each open the list file anew, so they
 * share only what is on disk.
 */
#include "tests/support/ManagerTree.h"

#include <filesystem>

#include "runtime/FSDirectory.h"

namespace Toveld::Testing {

ManagerTree::ManagerTree() {
  for (const auto& entry : std::filesystem::directory_iterator(TOVELD_BIN_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name == "ErrorMsgs.dat" || name.starts_with("stopwords_")) {
      // The name is appended as it is, so BinDir() has to end with a separator.
      std::filesystem::copy_file(entry.path(), BinDir() + name);
    }
  }
}

WString ManagerTree::Bin() const { return WidenLatin1(BinDir()); }

WString ManagerTree::Child(const std::string& name) const { return WidenLatin1(tree().Child(name)); }

CollectionListFile::List ManagerTree::Listed() const {
  CollectionListFile file(MakeFSDirectory(Bin(), false), Bin(), Bin());
  return file.Load();
}

void ManagerTree::List(const CollectionListFile::List& list) const {
  CollectionListFile file(MakeFSDirectory(Bin(), false), Bin(), Bin());
  file.Save(list);
}

// The caller owns the returned document. An empty title adds no attribute, while the URL is added
// even when empty.
Document* NewDocument(const WString& text, const WString& url, const WString& title) {
  auto* document = new Document(text.c_str(), 0);
  document->AddStringAttribute(u"__url", url.c_str());
  if (!title.empty()) document->AddStringAttribute(u"__title", title.c_str());
  return document;
}

}  // namespace Toveld::Testing
