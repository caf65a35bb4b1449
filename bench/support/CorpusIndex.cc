/*
 * Prepares what an index manager needs and feeds it a folder of text files. The constructor fills
 * the attributes, settings and partition paths, then starts the pool; a manager built on these
 * members uses them in place, so the CorpusIndex must outlive it. AddCorpus lists the files and
 * passes each to AddCorpusFile, which reads, decodes and submits it.
 */
#include "bench/support/CorpusIndex.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "collections/documents/Document.h"
#include "runtime/FSDirectory.h"
#include "runtime/Utf8.h"

namespace Toveld {

namespace {

// With 4 partitions and 0 asked, the pool gets 6 threads; a nonzero request is taken as it is.
uint32_t PoolThreads(int partitions, uint32_t asked) {
  return asked != 0 ? asked : static_cast<uint32_t>(partitions) + 2;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

CorpusIndex::CorpusIndex(const std::string& out, int partitions, bool empty, uint32_t poolThreads)
    : languages(WidenLatin1(TOVELD_BIN_DIR)),
      pool(PoolThreads(partitions, poolThreads), 1, PoolThreads(partitions, poolThreads),
           PoolThreads(partitions, poolThreads), 1000, 5) {
  attributes.Define(u"__url", {.searchable = true});
  attributes.Define(u"__title", {});
  // The settings point at a sibling member, so this object has to stay where it was built.
  settings.AttributeManager = &attributes;
  std::filesystem::create_directories(out);
  for (int i = 0; i < partitions; ++i) {
    const std::string path = out + "/partition" + std::to_string(i);
    // The returned directory is dropped at once: the call is made only to empty the folder.
    if (empty) MakeFSDirectory(UTF8ToWide(path.data(), path.size()), true);
    partitionPaths.push_back(UTF8ToWide(path.data(), path.size()));
  }
  pool.Start();
}

std::vector<std::filesystem::path> ListCorpusFiles(const std::string& corpus) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting makes every run add the documents in the
  // same sequence.
  std::sort(files.begin(), files.end());
  return files;
}

bool AddCorpusFile(IndexManager& manager, const std::filesystem::path& file, uint64_t& bytes) {
  const std::string content = ReadFile(file);
  // Taken before decoding, so it counts the file's bytes and not its characters.
  bytes = content.size();
  const WString text = UTF8ToWide(content.data(), content.size());
  const std::string pathText = file.string();
  const WString url = UTF8ToWide(pathText.data(), pathText.size());
  // The first line ends at a line break, or at the paragraph separator
  // that the UTF-8 decoding makes of two line feeds.
  const WString title = text.substr(0, text.find_first_of(u"\r\n\u2029"));
  auto* document = new Document(text.c_str(), 0);
  document->AddStringAttribute(u"__url", url.c_str());
  document->AddStringAttribute(u"__title", title.c_str());
  // An accepted document's reference passes to the manager, so only the refused path below
  // releases it.
  if (manager.AddDocument(document) == IndexManager::kAddAccepted) return true;
  document->Release();
  return false;
}

void AddCorpus(IndexManager& manager, const std::string& corpus) {
  for (const std::filesystem::path& file : ListCorpusFiles(corpus)) {
    uint64_t bytes = 0;
    AddCorpusFile(manager, file, bytes);
  }
}

}  // namespace Toveld
