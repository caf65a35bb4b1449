// JavaCrawlerImpl: a crawler of a Java type declared in crawlers.xml. The
// crawling is done by one object of the type's class (a subclass of
// com.toveld.CustomCrawler, made with Toveld.getObjectFromClass from the
// jar in the crawlers folder) inside the server's VM; this side drives it
// and offers it, through the CustomCrawler natives, the operations below.
//
// Without a VM, or when the class cannot be made ("Can't create object %ls
// in jar %ls: " and the Java exception's class and message in the general
// log), the crawler has no Java object: it keeps its settings and files,
// declares no attributes, and a crawl only logs its start and end. Java
// exceptions never pass: each is logged where it is caught (the
// collection's log), described by the VM and cleared; one that ends a crawl
// goes to the general log too, with its class and message.
//
// Files in the collection folder, named by the crawler:
//   "<name>.crawler": the common part, then VInt 1, String jar, String
//     class, VInt type id. Written whole with or without a VM.
//   "<name>.crawler.properties": the Java object's own state; its full path
//     is handed to readCrawlerInfo and writeCrawlerInfo.
//   "<name>.stats": the 9 statistics as VInts: 0 start, 1 end of the last
//     crawl, 2 new, 3 unchanged, 4 changed, 5 deleted, 6 processed,
//     7 seen, 8 errors. A ".crawler" file from before it kept the last
//     crawl time takes entry 0 for it (CrawlerImpl); a file of the first 8
//     (written before the errors were kept) reads 0 errors; a missing or
//     other short file gives 9 zeros.
//   "<name>.conf": the filter rules, with the comment-marker section.
//
// The Java object's "peer" holds this crawler's address while the object
// belongs to it, and 0 from the moment it is dropped (replaced or the
// crawler destroyed); a native enters the crawler under the peer lock
// (EnterFromJava), and dropping the object waits for the natives inside,
// so Java code that outlives its crawler never reaches it.
//
// Thread-safety: as CrawlerImpl. The Java lock is held exclusively while
// the Java object is made or replaced and shared by a crawl (from start to
// end), by GetParameterInfo and by SetParameterValues, so
// ReinitializeCrawler waits for a running crawl; it holds the Java lock
// while it declares the attributes, which saves the collection's settings
// (the lock order of CrawlerImpl.h). Saves and the attribute
// declaration use the object of the moment without the Java lock (a save
// runs with the crawler lock held, which a crawl's natives take). Natives
// run on Java threads without the Java lock; the counters are atomic.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <jni.h>

#include "crawlers/base/CommentMarkers.h"
#include "crawlers/base/CrawlerHtmlParserControl.h"
#include "crawlers/base/CrawlerImpl.h"
#include "crawlers/interfaces/CrawlStatistics.h"
#include "crawlers/java/JavaCrawlerSettings.h"
#include "runtime/ReaderWriterLock.h"

namespace Toveld {

inline constexpr int kJavaCrawlStatisticsCount = kJavaCrawlStatistics.count;
// The version of its own ".crawler" part that Save writes.
inline constexpr uint32_t kJavaCrawlerFileVersion = 1;

class JavaCrawlerImpl final : public CrawlerImpl<IJavaCrawler> {
 public:
  // Sets up the Java extension API when a VM runs (once per process).
  explicit JavaCrawlerImpl(CrawlerCollectionInterface* collection);

  // False, with `whyNot` ("Can't create object %ls in jar %ls: " and the
  // cause), when a VM runs and no crawler object of the class can be made
  // from the jar (relative to the crawlers folder); true otherwise, also
  // when no VM runs to tell.
  static bool CanMakeJavaObject(const WString& jar, const WString& className, std::string& whyNot);
  ~JavaCrawlerImpl() override;

  // Raises 43 for a null record. Takes type, jar and class, makes the Java
  // object, takes the shared settings (declaring the attributes) and reads
  // the statistics. Saves nothing.
  void InitializeJavaCrawler(const JavaCrawlerSettings* settings) override;
  void GetParameterInfo(std::vector<JavaCrawlerParameterInfo>& parameters) override;
  void SetParameterValues(const std::vector<ParameterValue>& values) override;
  void GetCrawlStats(int32_t* statistics) override;
  // With a VM: saves (so the object writes its state), makes the Java
  // object anew and restores the crawler from its ".crawler" file; without
  // a VM nothing happens.
  void ReinitializeCrawler() override;
  // With a Java object: "__crawler", then the class's getAttributes, each
  // owned by the crawler; a searchable attribute without a search name
  // gets its name as search name.
  void DeclareAttributes(AttributeAndFieldManager* attributes) override;

  // What the CustomCrawler natives call, on the Java thread that calls them.

  // Sets "__crawler" and adds the document with the collection's log as the
  // thread's; the collection's answer (Collection::AddDocument), or -1 when
  // the add failed. Null adds nothing (-1).
  int32_t AddDocument(IDocumentBase* document);
  // Removes every document whose "__url" is `url`; failures are dropped.
  void RemoveDocument(const WString& url);
  // The document parsed from the file or the buffer, with the crawler's
  // defaults and the running crawl's parser control; null when none.
  IDocument* ParseFile(const WString& path);
  IDocument* ParseBuffer(int32_t charset, const WString& mimeType, const char* data, int32_t length,
                         int32_t language);
  // Adds `amount` to statistic `index` (2 to 7).
  void CountStatistic(int index, int32_t amount) { statistics_[static_cast<size_t>(index)] += amount; }

  // The crawler behind a CustomCrawler object, entered for one native call
  // (LeaveFromJava ends it); null when "peer" is 0.
  static JavaCrawlerImpl* EnterFromJava(JNIEnv* env, jobject object, jfieldID peer);
  void LeaveFromJava();

 protected:
  void Save(OutputStream& out) override;
  void Load(InputStream& in) override;
  void Crawl(bool smartRecrawl) override;
  int32_t GetCrawlerType() override;
  void RemoveCrawlState() override {}
  void WriteStatistics() override;
  void SetCrawlEndTime(int32_t time) override;
  void ReadExtraConfig(const xercesc::DOMDocument& document) override;
  void WriteExtraConfig(OutputStream& out) override;

 private:
  friend Ref<ICrawler> CreateJavaCrawlerWithSettings(const JavaCrawlerSettings* settings,
                                                     CrawlerCollectionInterface* collection);

  using ParserControl = std::shared_ptr<CrawlerHtmlParserControl>;

  // Makes the Java object when there is none and a VM runs. REQUIRES: the
  // Java lock held exclusively, or the crawler not yet shared.
  void MakeJavaObject();
  // Clears "peer", waits for the natives inside, drops the reference.
  void DropJavaObject(JNIEnv* env);
  // A new local reference to the Java object; null when there is none.
  jobject JavaObject(JNIEnv* env);
  // The full path of the Java object's state file.
  WString StateFilePath();
  ParserControl CurrentParserControl();
  void ReadStatistics();

  // Guarded by lock_.
  int32_t typeId_ = 0;
  WString jar_;
  WString className_;

  ReaderWriterLock javaLock_;
  std::mutex objectLock_;       // guards javaObject_
  jobject javaObject_ = nullptr;  // global reference
  // Natives inside the crawler; guarded by JavaPeerLock().
  int32_t nativeUses_ = 0;
  std::condition_variable nativeUsesEnded_;

  std::array<std::atomic<int32_t>, kJavaCrawlStatisticsCount> statistics_{};
  CommentMarkers markers_;
  std::mutex controlLock_;  // guards control_
  ParserControl control_;   // the running crawl's; null outside a crawl
};

// A new crawler `name` of Java type `type`, saved (the type's create
// function); null when the type is not in the Java type table.
Ref<ICrawler> CreateJavaCrawler(int32_t type, const WString& name, CrawlerCollectionInterface* collection);
// The crawler restored from `stream`, standing after the type id of its
// ".crawler" file (the type's load function).
Ref<ICrawler> LoadJavaCrawler(const Ref<InputStream>& stream, CrawlerCollectionInterface* collection);
// A new crawler initialized from `settings`, saved.
Ref<ICrawler> CreateJavaCrawlerWithSettings(const JavaCrawlerSettings* settings,
                                            CrawlerCollectionInterface* collection);

}  // namespace Toveld
