// The Java extension API: its set-up binds the natives of Toveld,
// CustomCrawler, DocumentBase and Document in their fixed order, and the
// natives that need no crawler: documents made in Java, logging, parsing,
// and the collection's addDocumentX.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <span>
#include <string>
#include <vector>

#include "crawlers/java/JavaExtensionNatives.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaExtensionApi.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/CollectionNatives.h"
#include "tests/java/support/ServerClasses.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {
namespace {

// One expected entry of a native table. A table row matches only when its function pointer is the
// very function exported under the symbol, so binding by registration and binding by JNI name
// cannot drift apart.
struct Row {
  const char* name;
  const char* signature;
  const char* symbol;  // the exported JNI name
};

// Compares by position, so the right natives in another order fail too. The size check comes first
// because the loop indexes the table with the expected count; when it fails it leaves this helper
// only, and the caller goes on to its next table.
void ExpectRows(std::span<const JNINativeMethod> table, std::span<const Row> rows) {
  // A null path gives a handle on the running program itself, so the lookups below find a native
  // only if the test binary exports it dynamically; otherwise dlsym yields null and the pointer
  // comparison reports the symbol.
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_EQ(table.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_STREQ(table[i].name, rows[i].name);
    EXPECT_STREQ(table[i].signature, rows[i].signature);
    EXPECT_EQ(dlsym(self, rows[i].symbol), table[i].fnPtr) << rows[i].symbol;
  }
}

// Builds the JNI export name by joining string literals: ROW(Toveld, outputToLog, ..., "") gives
// "Java_com_toveld_Toveld_outputToLog". Overloaded natives need the suffix, which is "__" and then
// the mangled arguments, where "/" becomes "_", ";" becomes "_2" and "[" becomes "_3". So the
// arguments "[BILjava/lang/String;I" become "___3BILjava_lang_String_2I".
#define ROW(cls, name, signature, suffix) \
  { #name, signature, "Java_com_toveld_" #cls "_" #name suffix }

// The four tables hold 4, 17, 7 and 6 rows, 34 in all. Adding, removing or moving a native means
// changing the matching list here at the same position.
TEST(JavaExtensionTablesTest, TheThirtyFourNativesInTheirOrder) {
  const Row toveld[] = {
      ROW(Toveld, outputToGeneralLog, "(Ljava/lang/String;)V", ""),
      ROW(Toveld, outputToLog, "(ILjava/lang/String;)V", ""),
      ROW(Toveld, parseDocument, "(ILjava/lang/String;I)Lcom/toveld/DocumentBase;", "__ILjava_lang_String_2I"),
      ROW(Toveld, parseDocument, "([BILjava/lang/String;I)Lcom/toveld/DocumentBase;", "___3BILjava_lang_String_2I"),
  };
  const Row crawler[] = {
      ROW(CustomCrawler, getStatus, "()I", ""),
      ROW(CustomCrawler, getName, "()Ljava/lang/String;", ""),
      ROW(CustomCrawler, getLastCrawlTime, "()Ljava/util/Date;", ""),
      ROW(CustomCrawler, getType, "()I", ""),
      ROW(CustomCrawler, getDefaultLanguage, "()I", ""),
      ROW(CustomCrawler, getDefaultCharacterEncoding, "()I", ""),
      ROW(CustomCrawler, addDocument, "(Lcom/toveld/DocumentBase;)V", ""),
      ROW(CustomCrawler, incrementNumberOfNewDocuments, "()V", ""),
      ROW(CustomCrawler, incrementNumberOfUnchangedDocuments, "()V", ""),
      ROW(CustomCrawler, incrementNumberOfDeletedDocuments, "()V", ""),
      ROW(CustomCrawler, incrementNumberOfChangedDocuments, "()V", ""),
      ROW(CustomCrawler, incrementNumberOfProcessedDocuments, "()V", ""),
      ROW(CustomCrawler, incrementNumberOfSeenDocuments, "(I)V", ""),
      ROW(CustomCrawler, removeDocument, "(Ljava/lang/String;)V", ""),
      ROW(CustomCrawler, continueCrawl, "()Z", ""),
      ROW(CustomCrawler, parseDocument, "(Ljava/lang/String;)Lcom/toveld/DocumentBase;", "__Ljava_lang_String_2"),
      ROW(CustomCrawler, parseDocument, "([BILjava/lang/String;I)Lcom/toveld/DocumentBase;",
          "___3BILjava_lang_String_2I"),
  };
  // The three addAttribute rows share a name, so only the signature and the suffix tell them
  // apart; swapping two of them in the table fails on both the signature and the pointer.
  const Row documentBase[] = {
      ROW(DocumentBase, getLanguage, "()I", ""),
      ROW(DocumentBase, setLanguage, "(I)V", ""),
      ROW(DocumentBase, addAttribute, "(Ljava/lang/String;Ljava/lang/String;)V",
          "__Ljava_lang_String_2Ljava_lang_String_2"),
      ROW(DocumentBase, addAttribute, "(Ljava/lang/String;I)V", "__Ljava_lang_String_2I"),
      ROW(DocumentBase, addAttribute, "(Ljava/lang/String;Ljava/util/Date;)V",
          "__Ljava_lang_String_2Ljava_util_Date_2"),
      ROW(DocumentBase, getAttribute, "(Ljava/lang/String;)Ljava/lang/String;", ""),
      ROW(DocumentBase, finalize, "()V", ""),
  };
  const Row document[] = {
      ROW(Document, getText, "()Ljava/lang/String;", ""),
      ROW(Document, setText, "(Ljava/lang/String;)V", ""),
      ROW(Document, getTextLength, "()I", ""),
      ROW(Document, addField, "(Ljava/lang/String;II)V", ""),
      ROW(Document, getNumberOfFields, "()I", ""),
      ROW(Document, getField, "(ILjava/lang/String;Ljava/lang/Integer;Ljava/lang/Integer;)V", ""),
  };
  ExpectRows(ToveldNativeTable(), toveld);
  ExpectRows(CustomCrawlerNativeTable(), crawler);
  ExpectRows(DocumentBaseNativeTable(), documentBase);
  ExpectRows(DocumentNativeTable(), document);
}

#undef ROW

class JavaExtensionApiTest : public CollectionFixture {
 protected:
  // Runs before each test of the fixture, so the set-up must succeed again when it is repeated in
  // one process. EXPECT is used because a fatal ASSERT returns from its function, which a
  // constructor does not allow.
  JavaExtensionApiTest() : env(ServerClassesEnv()) { EXPECT_NE(InitJavaExtensionApi(), nullptr); }

  jobject NewDocument() { return NewJavaObject(env, "com/toveld/Document"); }
  // Calls a void method; the exception it left, if any.
  template <typename... Args>
  std::optional<std::string> Call(jobject object, const char* name, const char* signature, Args... args) {
    // The arguments travel through C varargs, where nothing checks them against the signature.
    // Callers therefore pass exact JNI types, such as jint{42} or a null cast to jobject.
    env->CallVoidMethod(object, MethodOf(env, object, name, signature), args...);
    // The exception has to be taken before the next JNI call, since most JNI functions must not be
    // called while one is pending.
    return TakeJavaException(env);
  }
  jint Int(jobject object, const char* name) { return env->CallIntMethod(object, MethodOf(env, object, name, "()I")); }
  // A Java null becomes nullopt, which keeps an absent attribute distinct from one whose value is
  // an empty string.
  std::optional<std::string> Attribute(jobject document, const WString& name) {
    jstring key = WStringToJString(env, name);
    auto value = static_cast<jstring>(env->CallObjectMethod(
        document, MethodOf(env, document, "getAttribute", "(Ljava/lang/String;)Ljava/lang/String;"), key));
    env->DeleteLocalRef(key);
    if (value == nullptr) return std::nullopt;
    std::string text = ToUtf8String(TextOf(env, value));
    env->DeleteLocalRef(value);
    return text;
  }
  jstring Text(const WString& text) { return WStringToJString(env, text); }
  // Uses the constructor that takes milliseconds since 1970, so a negative argument gives a date
  // before it.
  jobject Date(jlong milliseconds) {
    jclass type = env->FindClass("java/util/Date");
    jobject date = env->NewObject(type, env->GetMethodID(type, "<init>", "(J)V"), milliseconds);
    env->DeleteLocalRef(type);
    return date;
  }

  JNIEnv* env;
};

TEST_F(JavaExtensionApiTest, AJavaDocumentKeepsTextAttributesAndFields) {
  jobject document = NewDocument();
  EXPECT_EQ(Call(document, "setText", "(Ljava/lang/String;)V", Text(u"abc")), std::nullopt);
  EXPECT_EQ(Int(document, "getTextLength"), 3);
  auto text = static_cast<jstring>(
      env->CallObjectMethod(document, MethodOf(env, document, "getText", "()Ljava/lang/String;")));
  EXPECT_EQ(TextOf(env, text), u"abc");

  // The name is stored in lower case but looked up exactly as given: added as "Price", it is found
  // as "price" and not as "Price". The integer reads back as decimal text.
  EXPECT_EQ(Call(document, "addAttribute", "(Ljava/lang/String;I)V", Text(u"Price"), jint{42}), std::nullopt);
  EXPECT_EQ(Attribute(document, u"price"), "42");
  EXPECT_EQ(Attribute(document, u"Price"), std::nullopt);
  EXPECT_EQ(Attribute(document, u"never"), std::nullopt);

  // Milliseconds become seconds toward zero.
  const struct {
    jlong milliseconds;
    // 1999 rules out rounding to the nearest second, and -1500 rules out rounding down, which
    // would give "-2".
    const char* stored;
  } dates[] = {{1500, "1"}, {-1500, "-1"}, {1999, "1"}, {0, "0"}};
  for (const auto& date : dates) {
    // A new document for each case keeps the value of an earlier date from being read in its
    // place.
    jobject fresh = NewDocument();
    EXPECT_EQ(Call(fresh, "addAttribute", "(Ljava/lang/String;Ljava/util/Date;)V", Text(u"When"),
                   Date(date.milliseconds)),
              std::nullopt);
    EXPECT_EQ(Attribute(fresh, u"when"), date.stored) << date.milliseconds;
  }
  EXPECT_EQ(Call(document, "addAttribute", "(Ljava/lang/String;Ljava/util/Date;)V", Text(u"When"),
                 static_cast<jobject>(nullptr)),
            "com.toveld.server.ServerException: Null argument passed to DocumentBase.addAttribute");

  EXPECT_EQ(Call(document, "addField", "(Ljava/lang/String;II)V", Text(u"Title"), jint{0}, jint{2}), std::nullopt);
  EXPECT_EQ(Int(document, "getNumberOfFields"), 1);
  const char* getField = "(ILjava/lang/String;Ljava/lang/Integer;Ljava/lang/Integer;)V";
  const jobject none = nullptr;
  // With one field, 0 is the only valid index. The null holders are accepted there, so the
  // exceptions below come from the index alone.
  EXPECT_EQ(Call(document, "getField", getField, jint{0}, none, none, none), std::nullopt);
  // These are the nearest indexes on either side of the valid range 0 to 0.
  for (jint index : {-1, 1}) {
    EXPECT_EQ(Call(document, "getField", getField, index, none, none, none),
              "com.toveld.server.ServerException: Field index " + std::to_string(index) +
                  " is outside the document's 1 fields");
  }
  // finalize frees a native document no collection took (ASan checks the
  // leak and the double free): the next call starts an empty one.
  EXPECT_EQ(Call(document, "finalize", "()V"), std::nullopt);
  // A length of 0 instead of the earlier 3 shows that the freed document is no longer reached.
  EXPECT_EQ(Int(document, "getTextLength"), 0);
  EXPECT_EQ(Call(document, "finalize", "()V"), std::nullopt);
}

TEST_F(JavaExtensionApiTest, LoggingKeepsTheTextAndAnUnknownExtensionParsesToNull) {
  jclass toveld = env->FindClass("com/toveld/Toveld");
  // Remembers the length of the log so far, so that only what this test writes is compared.
  const size_t before = server.GeneralLogLines().size();
  env->CallStaticVoidMethod(toveld, env->GetStaticMethodID(toveld, "outputToGeneralLog", "(Ljava/lang/String;)V"),
                            Text(u"%s%n %ls"));
  EXPECT_EQ(TakeJavaException(env), std::nullopt);
  // The percent sequences must come out unchanged, which they would not if the text were used as a
  // format string. The native adds the line break.
  EXPECT_EQ(server.GeneralLogLines().substr(before), "%s%n %ls\n");

  jobject parsed = env->CallStaticObjectMethod(
      toveld, env->GetStaticMethodID(toveld, "parseDocument", "(ILjava/lang/String;I)Lcom/toveld/DocumentBase;"),
      jint{0}, Text(u"/nowhere/file.unknownextension"), jint{0});
  // An extension that is not known is an ordinary outcome, null with no exception, whereas the
  // null byte array below raises a ServerException naming the class and method.
  EXPECT_EQ(parsed, nullptr);
  EXPECT_EQ(TakeJavaException(env), std::nullopt);
  env->CallStaticObjectMethod(
      toveld, env->GetStaticMethodID(toveld, "parseDocument", "([BILjava/lang/String;I)Lcom/toveld/DocumentBase;"),
      static_cast<jobject>(nullptr), jint{0}, Text(u"text/plain"), jint{0});
  EXPECT_EQ(TakeJavaException(env), "com.toveld.server.ServerException: Null argument passed to Toveld.parseDocument");
  env->DeleteLocalRef(toveld);
}

// Offers the same Java object three times: with no native document, with text but no "__url", and
// complete. None of the calls throws, so acceptance has to be read from the text length and the
// document count.
TEST_F(JavaExtensionApiTest, AddDocumentXHandsAnAcceptedDocumentToTheCollection) {
  Ref<CollectionImpl> news = Open(u"News");
  jobject wrapper = NewJavaCollection(env, news);
  jobject document = NewDocument();
  const char* addDocumentX = "(Lcom/toveld/Document;)V";
  // A document that never made its native document adds nothing.
  EXPECT_EQ(Call(wrapper, "addDocumentX", addDocumentX, document), std::nullopt);
  EXPECT_EQ(Call(document, "setText", "(Ljava/lang/String;)V", Text(u"made in java")), std::nullopt);
  // Refused for want of "__url": it stays with the Java object.
  EXPECT_EQ(Call(wrapper, "addDocumentX", addDocumentX, document), std::nullopt);
  // "made in java" has 12 characters, so the refused document is still whole and can be completed
  // and offered again.
  EXPECT_EQ(Int(document, "getTextLength"), 12);
  EXPECT_EQ(Call(document, "addAttribute", "(Ljava/lang/String;Ljava/lang/String;)V", Text(u"__url"),
                 Text(u"http://java/")),
            std::nullopt);
  EXPECT_EQ(Call(wrapper, "addDocumentX", addDocumentX, document), std::nullopt);
  news->Flush(false);
  // Counted after the flush: of the three attempts only the last one added a document.
  EXPECT_EQ(news->GetNumberOfDocuments(0), 1);
  // Once accepted, the native document belongs to the collection and the Java object has let go of
  // it, so the length is 0 and not 12. If both kept it, a later finalize would free a document the
  // collection took.
  EXPECT_EQ(Int(document, "getTextLength"), 0);
  // The wrapper gives up its collection explicitly, before its local reference goes; the test's
  // own Ref is separate from it.
  EXPECT_EQ(Call(wrapper, "release", "()V"), std::nullopt);
  env->DeleteLocalRef(document);
  env->DeleteLocalRef(wrapper);
}

}  // namespace
}  // namespace Toveld::Testing
