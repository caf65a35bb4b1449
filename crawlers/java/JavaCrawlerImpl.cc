/*
 * Runs a crawler whose work is done by a Java object, and carries parameters, attributes,
 * documents and statistics between that object and the collection. The jar and class name come
 * from settings or from a stream; MakeJavaObject then builds the object and stores this crawler's
 * address in its peer field, by which natives find their way back through EnterFromJava and
 * LeaveFromJava. Crawl hands a run to the object, then indexes and writes the statistics.
 * javaLock_ is shared by crawls and parameter calls and exclusive for reinitializing, objectLock_
 * covers the object reference, and the peer lock covers the peer field and the count of natives
 * inside.
 */
#include "crawlers/java/JavaCrawlerImpl.h"

#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "crawlers/base/CrawlLog.h"
#include "crawlers/base/CrawlTime.h"
#include "crawlers/java/JavaCrawlerTypes.h"
#include "crawlers/java/JavaExtensionNatives.h"
#include "parsers/DocParser.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/FSDirectory.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/java/JavaException.h"
#include "runtime/java/JavaExtensionApi.h"
#include "runtime/java/JavaExtensionObject.h"
#include "runtime/java/JavaPeer.h"
#include "runtime/java/JavaStrings.h"
#include "runtime/java/JavaThreadScope.h"
#include "runtime/java/JavaVirtualMachine.h"

namespace Toveld {
namespace {

constexpr int32_t kStatisticsBufferSize = 1024;
// Indexes into the statistics: the start time is 0 and the end time 1, while the errors' place is
// taken from kJavaCrawlStatistics so that the counter and the log of the crawl's end agree.
enum Statistic { kStartTime, kEndTime, kErrors = kJavaCrawlStatistics.errors };
// The values of a ".stats" file written before the errors were counted.
constexpr size_t kJavaStatisticsBeforeErrors = 8;

// After a Java call: false when nothing is pending; otherwise logs `format`
// at level 1, lets the VM describe the exception, clears it and gives true.
template <typename... Args>
bool TakeJavaException(JNIEnv* env, std::string_view format, const Args&... args) {
  if (!env->ExceptionCheck()) return false;
  OutputToLog(1, format, args...);
  env->ExceptionDescribe();
  // Left pending, the exception would make most of the JNI calls that follow invalid.
  env->ExceptionClear();
  return true;
}

// For failures that get no message of their own, such as a string or an array the VM could not
// make.
void ClearJavaException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return;
  env->ExceptionDescribe();
  env->ExceptionClear();
}

// A local reference that is dropped with its scope.
class LocalRef {
 public:
  // Takes over the reference, which may be null. A native thread has no return to Java that would
  // free its local references, so loops over arrays would pile them up. Declare it after the
  // JavaThreadScope whose env it uses, so that it is destroyed while the thread is still in scope.
  LocalRef(JNIEnv* env, jobject object) : env_(env), object_(object) {}
  ~LocalRef() {
    if (object_ != nullptr) env_->DeleteLocalRef(object_);
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;
  jobject get() const { return object_; }

 private:
  JNIEnv* env_;
  jobject object_;
};

WString StringField(JNIEnv* env, jobject object, jfieldID field) {
  const LocalRef text(env, env->GetObjectField(object, field));
  return JStringToWString(env, static_cast<jstring>(text.get()));
}

// Collects the one document a parse delivers, for that parse alone.
class ParsedDocument final : public IAddDocument {
 public:
  // Releases a document that was delivered but not taken, as when the parse throws after
  // delivering it.
  ~ParsedDocument() {
    if (document_ != nullptr) document_->Release();
  }
  // Takes over the caller's reference. Should a second document come, it replaces the first, which
  // is released.
  void DocumentParsed(IDocument* document) override {
    if (document_ != nullptr) document_->Release();
    document_ = document;
  }
  // Hands the reference to the caller and leaves null behind, so the destructor does not release
  // it again. Gives null when the parse delivered nothing.
  IDocument* Take() { return std::exchange(document_, nullptr); }

 private:
  IDocument* document_ = nullptr;
};

// The AttributeInformation fields the declaration reads.
struct AttributeFields {
  jfieldID name, searchName, type, searchable, sortable, returnedWithResults, tokenized, topicId;

  bool Find(JNIEnv* env, jobject element) {
    const LocalRef type(env, env->GetObjectClass(element));
    const auto cls = static_cast<jclass>(type.get());
    name = env->GetFieldID(cls, "name", "Ljava/lang/String;");
    searchName = env->GetFieldID(cls, "searchName", "Ljava/lang/String;");
    // The local reference above is also named type and hides the field, hence the explicit this.
    this->type = env->GetFieldID(cls, "type", "I");
    searchable = env->GetFieldID(cls, "searchable", "Z");
    sortable = env->GetFieldID(cls, "sortable", "Z");
    returnedWithResults = env->GetFieldID(cls, "returnedWithResults", "Z");
    tokenized = env->GetFieldID(cls, "tokenized", "Z");
    topicId = env->GetFieldID(cls, "topicId", "I");
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      return false;
    }
    return true;
  }
};

}  // namespace

JavaCrawlerImpl::JavaCrawlerImpl(CrawlerCollectionInterface* collection) : CrawlerImpl(collection) {
  InstallJavaExtensionNatives();
  InitJavaExtensionApi();
}

// Dropping the Java object clears its peer and waits for natives still working in this crawler, so
// the members they use are not destroyed under them.
JavaCrawlerImpl::~JavaCrawlerImpl() {
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr || javaObject_ == nullptr) return;
  JavaThreadScope thread(vm);
  if (JNIEnv* env = thread.env()) DropJavaObject(env);
}

// The Java object.

bool JavaCrawlerImpl::CanMakeJavaObject(const WString& jar, const WString& className, std::string& whyNot) {
  // A trial that cannot be made, for want of a VM, an env or the extension classes, counts as
  // passed: only an object that fails to be created gives false, and only then is whyNot written.
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return true;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  const JavaExtensionApi* api = env == nullptr ? nullptr : InitJavaExtensionApi();
  if (api == nullptr) return true;
  const WString jarPath = ServerDirectories::Instance().GetCrawlersDir() + jar;
  std::string why;
  jobject object = NewJavaExtensionObject(env, *api, jarPath, className, api->customCrawlerClass,
                                          "com.toveld.CustomCrawler", why);
  if (object != nullptr) {
    // The trial object is dropped at once and its peer is never set, so it belongs to no crawler.
    env->DeleteGlobalRef(object);
    return true;
  }
  whyNot = Format("Can't create object %ls in jar %ls: %s", className, jarPath, why);
  return false;
}

void JavaCrawlerImpl::MakeJavaObject() {
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return;
  {
    std::lock_guard guard(objectLock_);
    // An object that is already there is kept. The lock is let go before the new one is made,
    // since its construction is a long step that can run Java code.
    if (javaObject_ != nullptr) return;
  }
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) return;
  WString jar;
  WString className;
  {
    // Copies are taken so that lock_ is not held while the jar is opened and the object
    // constructed.
    MutexGuard guard(lock_);
    jar = jar_;
    className = className_;
  }
  const WString jarPath = ServerDirectories::Instance().GetCrawlersDir() + jar;
  const JavaExtensionApi* api = InitJavaExtensionApi();
  std::string whyNot = "the Java extension classes cannot be used";
  // The crawler's methods and "peer" exist only on a CustomCrawler.
  jobject global = api == nullptr ? nullptr
                                  : NewJavaExtensionObject(env, *api, jarPath, className, api->customCrawlerClass,
                                                           "com.toveld.CustomCrawler", whyNot);
  // A failure is logged and not thrown. The crawler goes on without an object, and the methods
  // that need one find null and skip their Java calls.
  if (global == nullptr) {
    OutputToGeneralLog("Can't create object %ls in jar %ls: %s", className, jarPath, whyNot);
    return;
  }
  {
    // The peer is set before the object is published in javaObject_, so a Java call made through
    // JavaObject finds its crawler. The lock is the one EnterFromJava reads the field under.
    std::lock_guard peerGuard(JavaPeerLock());
    env->SetLongField(global, api->crawlerPeer, static_cast<jlong>(reinterpret_cast<intptr_t>(this)));
  }
  std::lock_guard guard(objectLock_);
  javaObject_ = global;
}

// The order matters: taking the reference out stops new calls into Java, clearing the peer stops
// new natives from entering, and only then are those already inside waited for.
void JavaCrawlerImpl::DropJavaObject(JNIEnv* env) {
  jobject object = nullptr;
  {
    std::lock_guard guard(objectLock_);
    object = std::exchange(javaObject_, nullptr);
  }
  if (object == nullptr) return;
  // An object exists only once the set-up has succeeded.
  const JavaExtensionApi* api = InitJavaExtensionApi();
  {
    std::unique_lock peerGuard(JavaPeerLock());
    env->SetLongField(object, api->crawlerPeer, 0);
    // The wait gives up the peer lock while it sleeps, so LeaveFromJava can count down. With two
    // natives inside, the count goes from 2 to 1 to 0 and the last one wakes this thread. A thread
    // that is itself between EnterFromJava and LeaveFromJava must not come here, as it would wait
    // for itself.
    nativeUsesEnded_.wait(peerGuard, [this] { return nativeUses_ == 0; });
  }
  env->DeleteGlobalRef(object);
}

// The new local reference is made under the lock and keeps the object alive even if DropJavaObject
// deletes the global one meanwhile. The caller must drop it, which LocalRef does.
jobject JavaCrawlerImpl::JavaObject(JNIEnv* env) {
  std::lock_guard guard(objectLock_);
  return javaObject_ == nullptr ? nullptr : env->NewLocalRef(javaObject_);
}

// Reads the peer and counts the use under one lock, so DropJavaObject cannot clear the field and
// finish its wait in between. A null result means the object has no crawler and nothing was
// counted; any other result needs exactly one LeaveFromJava.
JavaCrawlerImpl* JavaCrawlerImpl::EnterFromJava(JNIEnv* env, jobject object, jfieldID peer) {
  std::lock_guard guard(JavaPeerLock());
  auto* crawler = reinterpret_cast<JavaCrawlerImpl*>(static_cast<intptr_t>(env->GetLongField(object, peer)));
  if (crawler != nullptr) ++crawler->nativeUses_;
  return crawler;
}

void JavaCrawlerImpl::LeaveFromJava() {
  std::lock_guard guard(JavaPeerLock());
  // Notified with the lock held, so the waiting DropJavaObject cannot go on, and the crawler be
  // destroyed, before notify_all has returned.
  if (--nativeUses_ == 0) nativeUsesEnded_.notify_all();
}

WString JavaCrawlerImpl::StateFilePath() {
  Ref<Directory> folder = collection_->GetDirectory();
  // Only a file system directory has a path. A crawler "news" in "/data/c1" gives
  // "/data/c1/news.crawler.properties"; with any other directory the bare file name is left.
  const auto* fs = dynamic_cast<const FSDirectory*>(folder.get());
  WString path = fs == nullptr ? WString() : fs->GetPath();
  if (!path.empty() && path.back() != u'/') path += u'/';
  return path + GetName() + u".crawler.properties";
}

// Settings and parameters.

void JavaCrawlerImpl::InitializeJavaCrawler(const JavaCrawlerSettings* settings) {
  if (settings == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"InitializeJavaCrawler");
  {
    // Stored before MakeJavaObject, which reads the jar and the class name from these members.
    MutexGuard guard(lock_);
    typeId_ = settings->typeId;
    jar_ = settings->jar;
    className_ = settings->className;
  }
  WriteGuard java(javaLock_);
  MakeJavaObject();
  InitializeCrawler(settings);
  ReadStatistics();
}

int32_t JavaCrawlerImpl::GetCrawlerType() {
  MutexGuard guard(lock_);
  return typeId_;
}

void JavaCrawlerImpl::GetParameterInfo(std::vector<JavaCrawlerParameterInfo>& parameters) {
  ReadGuard java(javaLock_);
  // Cleared first, so each early return below leaves the caller an empty list and not old entries.
  parameters.clear();
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) return;
  const LocalRef object(env, JavaObject(env));
  if (object.get() == nullptr) return;
  const JavaExtensionApi* api = InitJavaExtensionApi();
  const LocalRef array(env, env->CallObjectMethod(object.get(), api->getParameters));
  if (TakeJavaException(env, "getParameters threw an exception in crawler %ls", GetName())) return;
  if (array.get() == nullptr) return;
  const auto elements = static_cast<jobjectArray>(array.get());
  const jsize count = env->GetArrayLength(elements);
  std::vector<JavaCrawlerParameterInfo> found;
  for (jsize i = 0; i < count; ++i) {
    const LocalRef element(env, env->GetObjectArrayElement(elements, i));
    // The entry is added before the null test, so a null element keeps a blank place and positions
    // match those of the Java array.
    JavaCrawlerParameterInfo& info = found.emplace_back();
    if (element.get() == nullptr) continue;
    info.name = StringField(env, element.get(), api->parameterName);
    info.displayName = StringField(env, element.get(), api->parameterDisplayName);
    info.type = env->GetIntField(element.get(), api->parameterType);
    info.value = StringField(env, element.get(), api->parameterValue);
  }
  parameters = std::move(found);
}

void JavaCrawlerImpl::SetParameterValues(const std::vector<ParameterValue>& values) {
  ReadGuard java(javaLock_);
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) return;
  const LocalRef object(env, JavaObject(env));
  if (object.get() == nullptr) return;
  const JavaExtensionApi* api = InitJavaExtensionApi();
  const auto count = static_cast<jsize>(values.size());
  // Two parallel arrays: the name at index i belongs to the text at index i. They are filled
  // completely before the one Java call, so a failure on the way sets no parameter at all.
  const LocalRef names(env, env->NewObjectArray(count, api->stringClass, nullptr));
  const LocalRef texts(env, env->NewObjectArray(count, api->stringClass, nullptr));
  if (names.get() == nullptr || texts.get() == nullptr) {
    ClearJavaException(env);
    return;
  }
  for (jsize i = 0; i < count; ++i) {
    const LocalRef name(env, WStringToJString(env, values[static_cast<size_t>(i)].first));
    const LocalRef value(env, WStringToJString(env, values[static_cast<size_t>(i)].second));
    if (name.get() == nullptr || value.get() == nullptr) {
      ClearJavaException(env);
      return;
    }
    env->SetObjectArrayElement(static_cast<jobjectArray>(names.get()), i, name.get());
    env->SetObjectArrayElement(static_cast<jobjectArray>(texts.get()), i, value.get());
  }
  env->CallVoidMethod(object.get(), api->setParameters, names.get(), texts.get());
  TakeJavaException(env, "SetParameterValues threw an exception for crawler %ls", GetName());
}

void JavaCrawlerImpl::GetCrawlStats(int32_t* statistics) {
  if (statistics == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"GetCrawlStats (Java Crawler)");
  // The caller's array must hold kJavaCrawlStatisticsCount values. Each is loaded atomically, but
  // together they are no snapshot: a running crawl may change some between two loads.
  for (int i = 0; i < kJavaCrawlStatisticsCount; ++i) statistics[i] = statistics_[static_cast<size_t>(i)].load();
}

void JavaCrawlerImpl::ReinitializeCrawler() {
  RequireNotDeleted();
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return;
  // Waits for a running crawl and for parameter calls, which hold this lock shared, so the object
  // is not replaced in the middle of one.
  WriteGuard java(javaLock_);
  {
    JavaThreadScope thread(vm);
    JNIEnv* env = thread.env();
    if (env == nullptr) return;
    const bool hadObject = [this] {
      std::lock_guard guard(objectLock_);
      return javaObject_ != nullptr;
    }();
    if (hadObject) {
      // Saved while the old object still exists, because Save asks that object to write its own
      // state. Without an object nothing is saved, and what is on disk is read back below.
      SaveCrawler();
      DropJavaObject(env);
    }
  }
  MakeJavaObject();
  // The file begins with the type id, which must be read past so that InitializeFromStream starts
  // at the crawler's own data.
  Ref<InputStream> in = collection_->GetDirectory()->OpenInput(GetName() + u".crawler", kStatisticsBufferSize);
  in->ReadVInt();  // the type id
  InitializeFromStream(in);
}

void JavaCrawlerImpl::DeclareAttributes(AttributeAndFieldManager* attributes) {
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) return;
  const LocalRef object(env, JavaObject(env));
  if (object.get() == nullptr) return;
  const WString owner = GetName();
  // Declared ahead of the attributes Java names, since AddDocument puts the crawler's name under
  // it on each document.
  attributes->AddAttributeExclusive(u"__crawler", u"__crawler", false, false, false, 0, false, owner);
  const JavaExtensionApi* api = InitJavaExtensionApi();
  const LocalRef array(env, env->CallObjectMethod(object.get(), api->getAttributes));
  if (TakeJavaException(env, "getAttributes threw an exception in crawler %ls", owner) || array.get() == nullptr) {
    return;
  }
  const auto elements = static_cast<jobjectArray>(array.get());
  const jsize count = env->GetArrayLength(elements);
  AttributeFields fields{};
  for (jsize i = 0; i < count; ++i) {
    const LocalRef element(env, env->GetObjectArrayElement(elements, i));
    if (element.get() == nullptr || (fields.name == nullptr && !fields.Find(env, element.get()))) continue;
    const WString name = StringField(env, element.get(), fields.name);
    WString searchName = StringField(env, element.get(), fields.searchName);
    // A searchable attribute without a search name is searched under its own name: "author" with
    // an empty search name is declared as "author" for both. One that is not searchable keeps the
    // empty search name.
    if (env->GetBooleanField(element.get(), fields.searchable) != JNI_FALSE && searchName.empty()) searchName = name;
    attributes->AddAttributeExclusive(name, searchName,
                                      env->GetBooleanField(element.get(), fields.returnedWithResults) != JNI_FALSE,
                                      env->GetBooleanField(element.get(), fields.sortable) != JNI_FALSE,
                                      env->GetBooleanField(element.get(), fields.tokenized) != JNI_FALSE,
                                      env->GetIntField(element.get(), fields.type),
                                      env->GetIntField(element.get(), fields.topicId) != 0, owner);
  }
}

// The operations of the natives.

int32_t JavaCrawlerImpl::AddDocument(IDocumentBase* document) {
  // A null document and any exception both come back as -1, so no C++ exception leaves this call
  // towards Java, whose frames it could not pass through.
  if (document == nullptr) return -1;
  const LogSinkScope sink(collection_->GetLogSink());
  try {
    document->AddStringAttribute(u"__crawler", GetName().c_str());
    return collection_->AddDocument(document);
  } catch (...) {
    return -1;
  }
}

void JavaCrawlerImpl::RemoveDocument(const WString& url) {
  const LogSinkScope sink(collection_->GetLogSink());
  try {
    collection_->RemoveDocument(url);
  } catch (...) {
    // The Java side is told nothing.
  }
}

// Gives a shared copy, so a parse that has begun keeps its control alive when Crawl resets
// control_. It is null outside a crawl.
JavaCrawlerImpl::ParserControl JavaCrawlerImpl::CurrentParserControl() {
  std::lock_guard guard(controlLock_);
  return control_;
}

// The caller owns the returned document and gets null if the parse delivered none. The crawler's
// default encoding and language apply here, while ParseBuffer takes both from its caller.
IDocument* JavaCrawlerImpl::ParseFile(const WString& path) {
  const ParserControl control = CurrentParserControl();
  ParsedDocument parsed;
  DocParser::Instance().ParseDocument2ByExtension(GetDefaultCharacterEncoding(), path, GetDefaultLanguage(),
                                                   control.get(), &parsed);
  return parsed.Take();
}

IDocument* JavaCrawlerImpl::ParseBuffer(int32_t charset, const WString& mimeType, const char* data, int32_t length,
                                        int32_t language) {
  const ParserControl control = CurrentParserControl();
  return DocParser::Instance().ParseBufferToDocument(charset, mimeType, data, length, language, control.get());
}

// Files.

void JavaCrawlerImpl::ReadExtraConfig(const xercesc::DOMDocument& document) { markers_.ReadSection(document); }

// Writes the markers that ReadExtraConfig reads back and that Crawl gives to the parser control.
void JavaCrawlerImpl::WriteExtraConfig(OutputStream& out) { markers_.WriteSection(out); }

// Load reads these values in the same order, so a change here needs one there. The Java object's
// state does not go into this stream but into the file at StateFilePath, and if that fails the
// stream stays as written.
void JavaCrawlerImpl::Save(OutputStream& out) {
  CrawlerImpl::Save(out);
  out.WriteVInt(kJavaCrawlerFileVersion);
  out.WriteString(jar_);
  out.WriteString(className_);
  out.WriteVInt(static_cast<uint32_t>(typeId_));
  JavaVM* vm = g_javaVM.load();
  if (vm == nullptr) return;
  JavaThreadScope thread(vm);
  JNIEnv* env = thread.env();
  if (env == nullptr) return;
  const LocalRef object(env, JavaObject(env));
  if (object.get() == nullptr) return;
  const LocalRef path(env, WStringToJString(env, StateFilePath()));
  if (path.get() == nullptr) {
    ClearJavaException(env);
    return;
  }
  env->CallVoidMethod(object.get(), InitJavaExtensionApi()->writeCrawlerInfo, path.get());
  TakeJavaException(env, "WriteCrawlerInfo threw an exception for crawler %ls", GetName());
}

void JavaCrawlerImpl::Load(InputStream& in) {
  CrawlerImpl::Load(in);
  in.ReadVInt();  // the part's version
  WString jar;
  WString className;
  in.ReadString(jar);
  in.ReadString(className);
  const auto typeId = static_cast<int32_t>(in.ReadVInt());
  {
    // Everything is read into locals first, so lock_ is not held during input, and a read that
    // throws leaves the members as they were.
    MutexGuard guard(lock_);
    jar_ = std::move(jar);
    className_ = std::move(className);
    typeId_ = typeId;
  }
  // Must follow the assignments above, which say what object to make.
  MakeJavaObject();
  if (JavaVM* vm = g_javaVM.load()) {
    ReadGuard java(javaLock_);
    JavaThreadScope thread(vm);
    JNIEnv* env = thread.env();
    // Without an env the reference is null, and LocalRef then never touches the env.
    const LocalRef object(env, env == nullptr ? nullptr : JavaObject(env));
    if (object.get() != nullptr) {
      const LocalRef path(env, WStringToJString(env, StateFilePath()));
      if (path.get() != nullptr) {
        env->CallVoidMethod(object.get(), InitJavaExtensionApi()->readCrawlerInfo, path.get());
      }
      // Covers both a path that could not be converted and an exception from readCrawlerInfo.
      // Either way the crawler is loaded without that state.
      ClearJavaException(env);
    }
  }
  ReadStatistics();
}

void JavaCrawlerImpl::ReadStatistics() {
  std::array<int32_t, kJavaCrawlStatisticsCount> read{};
  // Counts the values read so far and stands outside the try block so that the handler can see it.
  // A file of 8 values fails at the next read with 8 counted, and its values are kept; one that
  // ends after 5 is reset to zeros.
  size_t values = 0;
  try {
    Ref<InputStream> in = collection_->GetDirectory()->OpenInput(GetName() + u".stats", kStatisticsBufferSize);
    for (; values < read.size(); ++values) read[values] = static_cast<int32_t>(in->ReadVInt());
  } catch (const ServerRuntimeError&) {
    // A missing or short file: all zeros, but for one written before the
    // errors were counted, whose errors are 0.
    if (values != kJavaStatisticsBeforeErrors) read.fill(0);
  }
  for (size_t i = 0; i < read.size(); ++i) statistics_[i].store(read[i]);
  // The last crawl is dated by its start, which is 0 when no statistics could be read.
  RestoreLastCrawlTime(read[kStartTime]);
}

void JavaCrawlerImpl::SetCrawlEndTime(int32_t time) { statistics_[kEndTime].store(time); }

void JavaCrawlerImpl::WriteStatistics() {
  int32_t statistics[kJavaCrawlStatisticsCount];
  GetCrawlStats(statistics);
  WriteStatisticsFile(statistics, kJavaCrawlStatisticsCount);
}

// The crawl.

void JavaCrawlerImpl::Crawl(bool smartRecrawl) {
  // Held shared for the whole crawl, so ReinitializeCrawler cannot swap the Java object until the
  // statistics are written.
  ReadGuard java(javaLock_);
  for (auto& statistic : statistics_) statistic.store(0);
  statistics_[kStartTime].store(CrawlTimeNow());
  LogCrawlStarted(GetName(), statistics_[kStartTime].load());
  JavaVM* vm = g_javaVM.load();
  if (vm != nullptr) {
    JavaThreadScope thread(vm);
    JNIEnv* env = thread.env();
    const LocalRef object(env, env == nullptr ? nullptr : JavaObject(env));
    if (object.get() != nullptr) {
      {
        // The control lasts for this crawl only and carries its markers and its stop test to the
        // parses that Java asks for. The deleter calls Release in place of delete, so the object
        // ends by its own count.
        std::lock_guard guard(controlLock_);
        control_.reset(new CrawlerHtmlParserControl(markers_, [this] { return ShouldContinue(); }),
                       [](CrawlerHtmlParserControl* control) { control->Release(); });
      }
      env->CallVoidMethod(object.get(), InitJavaExtensionApi()->crawl, static_cast<jboolean>(smartRecrawl));
      // Remembered here because taking the exception's text below uses up the pending exception,
      // while the outcome is needed twice more.
      const bool failed = env->ExceptionCheck();
      if (failed) {
        const std::string cause = TakeJavaExceptionText(env);
        OutputToLog(1, "Crawerl %ls threw an exception: %s", GetName(), cause);
        OutputToGeneralLog("The crawl of %ls in collection %ls ended by an exception: %s", GetName(),
                           collection_->GetName(), cause);
      }
      if (failed) ++statistics_[kErrors];
      // Set only when the crawl neither failed nor was stopped. It is the start time, not the end,
      // so that changes made while the crawl ran count as later than it.
      std::optional<int32_t> complete;
      if (!failed && !StopAsked()) complete = statistics_[kStartTime].load();
      // Indexing follows a failed or stopped crawl too, so the documents already added are not
      // left out. A crawl that throws and then fails to index adds 2 errors.
      if (!IndexAfterCrawl(complete)) ++statistics_[kErrors];
      // Reset only after indexing; a parse still under way holds its own copy.
      std::lock_guard guard(controlLock_);
      control_.reset();
    }
  }
  EndCrawlStatus();
  // Reached without a VM or a Java object as well, so such a crawl still ends and leaves a file
  // with its times. The end time must be stored before WriteStatistics, which reads it.
  statistics_[kEndTime].store(CrawlTimeNow());
  WriteStatistics();
  int32_t ended[kJavaCrawlStatisticsCount];
  GetCrawlStats(ended);
  LogCrawlEnded(GetName(), ended, kJavaCrawlStatistics);
}

// Creation.

Ref<ICrawler> CreateJavaCrawlerWithSettings(const JavaCrawlerSettings* settings,
                                            CrawlerCollectionInterface* collection) {
  Ref<JavaCrawlerImpl> crawler = MakeRef<JavaCrawlerImpl>(collection);
  crawler->InitializeJavaCrawler(settings);
  // Saved at once, so there is a file for a later ReinitializeCrawler to open.
  crawler->SaveCrawler();
  return crawler;
}

Ref<ICrawler> CreateJavaCrawler(int32_t type, const WString& name, CrawlerCollectionInterface* collection) {
  JavaCrawlerLocation location;
  // An unknown type gives an empty reference, and no crawler is made or saved.
  if (!FindJavaCrawlerType(type, location)) return Ref<ICrawler>();
  const JavaCrawlerSettings settings(name, type, location.jar, location.className);
  return CreateJavaCrawlerWithSettings(&settings, collection);
}

Ref<ICrawler> LoadJavaCrawler(const Ref<InputStream>& stream, CrawlerCollectionInterface* collection) {
  Ref<JavaCrawlerImpl> crawler = MakeRef<JavaCrawlerImpl>(collection);
  // The stream must already stand past the leading type id, as it does when ReinitializeCrawler
  // makes the same call.
  crawler->InitializeFromStream(stream);
  return crawler;
}

}  // namespace Toveld
