// ManagerTree: a server tree (ServerTree.h) whose bin folder holds the
// message catalogue and the stop-word lists of the build, for tests that
// run a collection manager in it. In this flat tree the bin folder is the
// default collections folder too.
//
//   ManagerTree tree;
//   std::optional<CollectionManagerImpl> manager(std::in_place);
#pragma once

#include <string>

#include "collections/CollectionListFile.h"
#include "collections/documents/Document.h"
#include "runtime/Text.h"
#include "tests/support/AddTo.h"
#include "tests/support/ServerTree.h"

namespace Toveld::Testing {

class ManagerTree : public ScopedServerTree {
 public:
  ManagerTree();

  // "<tree>/bin/" and "<tree>/<name>" as wide paths.
  WString Bin() const;
  WString Child(const std::string& name) const;
  // collection.dat as a new reader sees it.
  CollectionListFile::List Listed() const;
  // Writes `list` as collection.dat.
  void List(const CollectionListFile::List& list) const;
};

// A new text document with "__url" and, when not empty, "__title".
Document* NewDocument(const WString& text, const WString& url, const WString& title = {});

}  // namespace Toveld::Testing
