/*
 * Prepares what collection tests share and makes the collections and documents they work on. Open
 * places each collection in a subfolder of the fixture's folder that bears its name, and Add hands
 * over a document made by MakeDocument.
 */
#include "tests/support/CollectionFixture.h"

#include "runtime/ErrorCodes.h"
#include "runtime/ErrorMessagesFile.h"
#include "runtime/FSDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/AddTo.h"

namespace Toveld::Testing {

CollectionFixture::CollectionFixture() : languages(WidenLatin1(TOVELD_BIN_DIR)) {
  // One template stands for the whole set: once it is found, the messages are not loaded again.
  if (FindErrorTemplate(kErrorCollectionDisabled + 2) == nullptr) {
    LoadErrorMessages(*MakeFSDirectory(WidenLatin1(TOVELD_BIN_DIR), false));
  }
  pool.Start();
}

CollectionFixture::~CollectionFixture() = default;

WString CollectionFixture::FolderOf(const WString& name) const { return folder.WidePath() + u"/" + name; }

Ref<CollectionImpl> CollectionFixture::Open(const WString& name, int32_t id) {
  return MakeRef<CollectionImpl>(FolderOf(name), name, id);
}

Document* CollectionFixture::MakeDocument(const WString& text, const WString& url,
                                          const std::vector<std::pair<WString, WString>>& attributes) {
  // The caller owns the new document until Add takes it over. An empty `url` leaves out the
  // `__url` attribute altogether.
  auto* document = new Document(text.c_str(), 0);
  if (!url.empty()) document->AddStringAttribute(u"__url", url.c_str());
  for (const auto& [name, value] : attributes) document->AddStringAttribute(name.c_str(), value.c_str());
  return document;
}

int32_t CollectionFixture::Add(Collection& collection, Document* document) { return AddTo(collection, document); }

}  // namespace Toveld::Testing
