// The natives of com.toveld.CustomCrawler: what a Java crawler reaches of
// its crawler, found through the object's "peer".
#include <jni.h>

#include <new>

#include "crawlers/interfaces/CrawlStatistics.h"
#include "crawlers/java/JavaByteArray.h"
#include "crawlers/java/JavaCrawlerImpl.h"
#include "crawlers/java/JavaDocumentPeer.h"
#include "crawlers/java/JavaExtensionNatives.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/java/JNIException.h"
#include "runtime/java/JavaCoreClasses.h"
#include "runtime/java/JavaDates.h"
#include "runtime/java/JavaExtensionApi.h"
#include "runtime/java/JavaNativeGate.h"
#include "runtime/java/JavaNativeGuard.h"
#include "runtime/java/JavaStrings.h"

namespace Toveld {
namespace {

// The crawler behind the object for one native call; none once it is gone.
class CrawlerCall {
 public:
  // Enters the crawler through the "peer" id of the Java object. The pointer may come back null,
  // and that case is left to the accessors below, so constructing a call does not itself raise 79.
  CrawlerCall(JNIEnv* env, jobject self)
      : crawler_(JavaCrawlerImpl::EnterFromJava(env, self, JavaExtensionIds().crawlerPeer)) {}
  // Leaves only what was entered: a null pointer means that no entry was made, so there is nothing
  // to give back.
  ~CrawlerCall() {
    if (crawler_ != nullptr) crawler_->LeaveFromJava();
  }
  // A copy would call LeaveFromJava a second time for one entry.
  CrawlerCall(const CrawlerCall&) = delete;
  CrawlerCall& operator=(const CrawlerCall&) = delete;

  // Null once the crawler is gone.
  JavaCrawlerImpl* get() const { return crawler_; }
  // Raises 79 once the crawler is gone.
  JavaCrawlerImpl& operator*() const {
    // Raised inside the native's guard or try block, so a Java object that outlived its crawler
    // ends in an error there and not in a null dereference.
    if (crawler_ == nullptr) throw ServerRuntimeError(kErrorJavaCrawlerGone);
    return *crawler_;
  }
  // Goes through operator*, so `crawler->` raises 79 for a gone crawler as well; only get() lets
  // the caller see the null.
  JavaCrawlerImpl* operator->() const { return &**this; }

 private:
  // Non-null means that this object owes exactly one LeaveFromJava.
  JavaCrawlerImpl* crawler_;
};

// The common frame of the natives that need a live crawler. `empty` also fixes Result, which is
// why callers write jint{} or jobject{}; the body's return value must convert to it.
template <typename Result, typename Body>
Result WithCrawler(JNIEnv* env, jobject self, const char* native, Result empty, Body&& body) {
  return GuardNative(env, native, empty, [&] {
    // Declared inside the guarded body, so that entering and the 79 of a gone crawler both fall
    // under the guard, and the crawler is left only after the body has made its result. The
    // reference given to the body must not be kept beyond it.
    const CrawlerCall crawler(env, self);
    return body(*crawler);
  });
}

// Adds to one entry of the crawler's statistics. Unlike WithCrawler it tests get(), so a count
// that arrives after the crawler is gone is dropped without an error. `statistic` is an index
// taken from kJavaCrawlStatistics, for instance 2 for new documents and 5 for deleted ones.
void Count(JNIEnv* env, jobject self, const char* native, int statistic, int32_t amount) {
  GuardNative(env, native, [&] {
    const CrawlerCall crawler(env, self);
    if (crawler.get() != nullptr) crawler.get()->CountStatistic(statistic, amount);
  });
}

// Turns whatever a parse throws into a null document, so that one unreadable file or buffer does
// not raise in the Java crawler and end its crawl. Only the parse belongs inside: argument
// conversions stay outside, where their failures still reach the guard.
template <typename Parse>
IDocument* ParseQuietly(Parse&& parse) {
  try {
    return parse();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_toveld_CustomCrawler_getStatus(JNIEnv* env, jobject self) {
  // Java gets the CrawlerStatus number itself, so a paused crawler answers 2.
  return WithCrawler(env, self, "CustomCrawler.getStatus", jint{},
                     [](JavaCrawlerImpl& c) { return static_cast<jint>(c.GetStatus()); });
}

JNIEXPORT jstring JNICALL Java_com_toveld_CustomCrawler_getName(JNIEnv* env, jobject self) {
  return WithCrawler(env, self, "CustomCrawler.getName", jstring{},
                     [&](JavaCrawlerImpl& c) { return WStringToJString(env, c.GetName()); });
}

JNIEXPORT jobject JNICALL Java_com_toveld_CustomCrawler_getLastCrawlTime(JNIEnv* env, jobject self) {
  return WithCrawler(env, self, "CustomCrawler.getLastCrawlTime", jobject{}, [&](JavaCrawlerImpl& c) {
    // Tested before the conversion, which needs the class: without this a failed setup would not
    // be told by name.
    if (g_javaCoreClasses.date == nullptr) throw JNIException("java.util.Date is not set up");
    return TimeToJavaDate(env, c.GetLastCrawlTime());
  });
}

JNIEXPORT jint JNICALL Java_com_toveld_CustomCrawler_getType(JNIEnv* env, jobject self) {
  return WithCrawler(env, self, "CustomCrawler.getType", jint{}, [](JavaCrawlerImpl& c) { return c.GetType(); });
}

JNIEXPORT jint JNICALL Java_com_toveld_CustomCrawler_getDefaultLanguage(JNIEnv* env, jobject self) {
  return WithCrawler(env, self, "CustomCrawler.getDefaultLanguage", jint{},
                     [](JavaCrawlerImpl& c) { return c.GetDefaultLanguage(); });
}

JNIEXPORT jint JNICALL Java_com_toveld_CustomCrawler_getDefaultCharacterEncoding(JNIEnv* env, jobject self) {
  return WithCrawler(env, self, "CustomCrawler.getDefaultCharacterEncoding", jint{},
                     [](JavaCrawlerImpl& c) { return c.GetDefaultCharacterEncoding(); });
}

JNIEXPORT void JNICALL Java_com_toveld_CustomCrawler_addDocument(JNIEnv* env, jobject self, jobject document) {
  // WithCrawler needs a result type even for a void native; the 0 here and the one returned below
  // only serve that and go nowhere.
  WithCrawler(env, self, "CustomCrawler.addDocument", 0, [&](JavaCrawlerImpl& c) {
    // The lambda holds `c` by reference, which is good only while this call has the crawler
    // entered.
    AddJavaDocument(env, document, [&c](IDocumentBase* native) { return c.AddDocument(native); },
                    u"CustomCrawler.addDocument");
    return 0;
  });
}

JNIEXPORT void JNICALL Java_com_toveld_CustomCrawler_incrementNumberOfNewDocuments(JNIEnv* env, jobject self) {
  Count(env, self, "CustomCrawler.incrementNumberOfNewDocuments",
        kJavaCrawlStatistics.newDocuments, 1);
}

JNIEXPORT void JNICALL Java_com_toveld_CustomCrawler_incrementNumberOfUnchangedDocuments(JNIEnv* env, jobject self) {
  Count(env, self, "CustomCrawler.incrementNumberOfUnchangedDocuments",
        kJavaCrawlStatistics.unchangedDocuments, 1);
}

JNIEXPORT void JNICALL Java_com_toveld_CustomCrawler_incrementNumberOfDeletedDocuments(JNIEnv* env, jobject self) {
  Count(env, self, "CustomCrawler.incrementNumberOfDeletedDocuments",
        kJavaCrawlStatistics.deletedDocuments, 1);
}

JNIEXPORT void JNICALL Java_com_toveld_CustomCrawler_incrementNumberOfChangedDocuments(JNIEnv* env, jobject self) {
  Count(env, self, "CustomCrawler.incrementNumberOfChangedDocuments",
        kJavaCrawlStatistics.changedDocuments, 1);
}

JNIEXPORT void JNICALL Java_com_toveld_CustomCrawler_incrementNumberOfProcessedDocuments(JNIEnv* env, jobject self) {
  Count(env, self, "CustomCrawler.incrementNumberOfProcessedDocuments",
        kJavaCrawlStatistics.processedFiles, 1);
}

JNIEXPORT void JNICALL Java_com_toveld_CustomCrawler_incrementNumberOfSeenDocuments(JNIEnv* env, jobject self,
                                                                                 jint count) {
  // The one counter that moves by a given amount: a count of 25 becomes CountStatistic(7, 25), so
  // a crawler can report a whole listing at once.
  Count(env, self, "CustomCrawler.incrementNumberOfSeenDocuments",
        kJavaCrawlStatistics.seenFiles, count);
}

JNIEXPORT void JNICALL Java_com_toveld_CustomCrawler_removeDocument(JNIEnv* env, jobject self, jstring url) {
  WithCrawler(env, self, "CustomCrawler.removeDocument", 0, [&](JavaCrawlerImpl& c) {
    c.RemoveDocument(JStringToWString(env, url));
    return 0;
  });
}

// Does not use WithCrawler, because a stopping server has to be answered with false here. A
// crawler that is gone is a different case: `crawler->` raises 79, which the catch block hands to
// Java along with a false result.
JNIEXPORT jboolean JNICALL Java_com_toveld_CustomCrawler_continueCrawl(JNIEnv* env, jobject self) {
  try {
    // Once the server stops, every crawl is to end: the answer is false,
    // not the stop's error.
    const JavaNativeCall call(std::nothrow);
    if (!call.entered()) return JNI_FALSE;
    // Made after `call` and so destroyed before it: the crawler is left while the native call
    // still counts as entered.
    const CrawlerCall crawler(env, self);
    return static_cast<jboolean>(crawler->ShouldContinue());
  } catch (...) {
    ThrowCurrentFailureToJava(env, "CustomCrawler.continueCrawl");
    return JNI_FALSE;
  }
}

// The suffix after the double underscore is JNI's encoding of the argument types, needed because
// parseDocument is overloaded: "_2" stands for ";" and, in the overload below, "_3" for "[".
JNIEXPORT jobject JNICALL Java_com_toveld_CustomCrawler_parseDocument__Ljava_lang_String_2(JNIEnv* env, jobject self,
                                                                                        jstring fileName) {
  return WithCrawler(env, self, "CustomCrawler.parseDocument", jobject{}, [&](JavaCrawlerImpl& c) {
    // Converted outside ParseQuietly: a name that cannot be converted is an error of the call,
    // while a file that cannot be parsed becomes a null document.
    const WString path = JStringToWString(env, fileName);
    return NewJavaDocument(env, ParseQuietly([&] { return c.ParseFile(path); }));
  });
}

JNIEXPORT jobject JNICALL Java_com_toveld_CustomCrawler_parseDocument___3BILjava_lang_String_2I(
    JNIEnv* env, jobject self, jbyteArray data, jint charset, jstring mimeType, jint language) {
  return WithCrawler(env, self, "CustomCrawler.parseDocument", jobject{}, [&](JavaCrawlerImpl& c) {
    const WString mime = JStringToWString(env, mimeType);
    // Declared outside the block so that the document outlives the byte array it was parsed from.
    IDocument* parsed = nullptr;
    {
      // The block ends the hold on the Java array before NewJavaDocument goes back into Java. The
      // parser therefore gets the bytes only for the length of ParseBuffer.
      const JavaByteArray bytes(env, data, u"CustomCrawler.parseDocument");
      // Without bytes there is nothing to parse, and Java gets null.
      if (bytes.data() == nullptr) return jobject{};
      parsed = ParseQuietly([&] { return c.ParseBuffer(charset, mime, bytes.data(), bytes.length(), language); });
    }
    return NewJavaDocument(env, parsed);
  });
}

}  // extern "C"

namespace {

// The const_casts are there because JNINativeMethod declares its strings as plain char*. The
// reinterpret_cast drops the function's type, so the compiler cannot notice a signature that
// disagrees with the function: whoever changes a native's parameters must change its string too.
#define TOVELD_NATIVE(name, signature, function) \
  JNINativeMethod { const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(&function) }

// Each entry must match the Java declaration in both name and signature. The two parseDocument
// entries differ only by signature: "([BILjava/lang/String;I)" reads as byte array, int, String,
// int, the order of the C++ parameters after `self`.
const JNINativeMethod kCustomCrawlerNatives[] = {
    TOVELD_NATIVE("getStatus", "()I", Java_com_toveld_CustomCrawler_getStatus),
    TOVELD_NATIVE("getName", "()Ljava/lang/String;", Java_com_toveld_CustomCrawler_getName),
    TOVELD_NATIVE("getLastCrawlTime", "()Ljava/util/Date;", Java_com_toveld_CustomCrawler_getLastCrawlTime),
    TOVELD_NATIVE("getType", "()I", Java_com_toveld_CustomCrawler_getType),
    TOVELD_NATIVE("getDefaultLanguage", "()I", Java_com_toveld_CustomCrawler_getDefaultLanguage),
    TOVELD_NATIVE("getDefaultCharacterEncoding", "()I", Java_com_toveld_CustomCrawler_getDefaultCharacterEncoding),
    TOVELD_NATIVE("addDocument", "(Lcom/toveld/DocumentBase;)V", Java_com_toveld_CustomCrawler_addDocument),
    TOVELD_NATIVE("incrementNumberOfNewDocuments", "()V", Java_com_toveld_CustomCrawler_incrementNumberOfNewDocuments),
    TOVELD_NATIVE("incrementNumberOfUnchangedDocuments", "()V",
                  Java_com_toveld_CustomCrawler_incrementNumberOfUnchangedDocuments),
    TOVELD_NATIVE("incrementNumberOfDeletedDocuments", "()V",
                  Java_com_toveld_CustomCrawler_incrementNumberOfDeletedDocuments),
    TOVELD_NATIVE("incrementNumberOfChangedDocuments", "()V",
                  Java_com_toveld_CustomCrawler_incrementNumberOfChangedDocuments),
    TOVELD_NATIVE("incrementNumberOfProcessedDocuments", "()V",
                  Java_com_toveld_CustomCrawler_incrementNumberOfProcessedDocuments),
    TOVELD_NATIVE("incrementNumberOfSeenDocuments", "(I)V",
                  Java_com_toveld_CustomCrawler_incrementNumberOfSeenDocuments),
    TOVELD_NATIVE("removeDocument", "(Ljava/lang/String;)V", Java_com_toveld_CustomCrawler_removeDocument),
    TOVELD_NATIVE("continueCrawl", "()Z", Java_com_toveld_CustomCrawler_continueCrawl),
    TOVELD_NATIVE("parseDocument", "(Ljava/lang/String;)Lcom/toveld/DocumentBase;",
                  Java_com_toveld_CustomCrawler_parseDocument__Ljava_lang_String_2),
    TOVELD_NATIVE("parseDocument", "([BILjava/lang/String;I)Lcom/toveld/DocumentBase;",
                  Java_com_toveld_CustomCrawler_parseDocument___3BILjava_lang_String_2I),
};

#undef TOVELD_NATIVE

}  // namespace

// The span views the static array and takes its length from it, so a new entry is included without
// further change and the view stays valid after the return.
std::span<const JNINativeMethod> CustomCrawlerNativeTable() { return kCustomCrawlerNatives; }

}  // namespace Toveld
