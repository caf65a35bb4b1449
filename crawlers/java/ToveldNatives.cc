// The natives of com.toveld.Toveld: logging and parsing for Java code.
#include <jni.h>

#include "crawlers/java/JavaByteArray.h"
#include "crawlers/java/JavaDocumentPeer.h"
#include "crawlers/java/JavaExtensionNatives.h"
#include "parsers/DocParser.h"
#include "runtime/Log.h"
#include "runtime/java/JavaNativeGuard.h"
#include "runtime/java/JavaStrings.h"

namespace Toveld {
namespace {

// The parse's document; null when the parse gives none or fails.
template <typename Parse>
IDocument* ParseQuietly(Parse&& parse) {
  // Only the parse is covered: its failure becomes null, which NewJavaDocument passes on as a null
  // reference. Errors from converting strings or opening the byte array arise outside and reach
  // GuardNative.
  try {
    return parse();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_toveld_Toveld_outputToGeneralLog(JNIEnv* env, jclass, jstring text) {
  // The Java text goes in as an argument of a fixed format, so a percent sign in it is printed and
  // not read as a conversion.
  GuardNative(env, "Toveld.outputToGeneralLog", [&] { OutputToGeneralLog("%ls", JStringToWString(env, text)); });
}

JNIEXPORT void JNICALL Java_com_toveld_Toveld_outputToLog(JNIEnv* env, jclass, jint level, jstring text) {
  GuardNative(env, "Toveld.outputToLog", [&] { OutputToLog(level, "%ls", JStringToWString(env, text)); });
}

// parseDocument is overloaded in Java, so JNI wants the argument types after a double underscore:
// I, then Ljava_lang_String_2 with _2 for the semicolon, then I. In the other overload, _3B stands
// for [B, a byte array.
JNIEXPORT jobject JNICALL Java_com_toveld_Toveld_parseDocument__ILjava_lang_String_2I(JNIEnv* env, jclass,
                                                                                    jint charset, jstring fileName,
                                                                                    jint language) {
  return GuardNative(env, "Toveld.parseDocument", jobject{}, [&] {
    const WString path = JStringToWString(env, fileName);
    return NewJavaDocument(
        env, ParseQuietly([&] { return DocParser::Instance().ParseDocumentByExtension(charset, path, language); }));
  });
}

JNIEXPORT jobject JNICALL Java_com_toveld_Toveld_parseDocument___3BILjava_lang_String_2I(
    JNIEnv* env, jclass, jbyteArray data, jint charset, jstring mimeType, jint language) {
  return GuardNative(env, "Toveld.parseDocument", jobject{}, [&] {
    const WString mime = JStringToWString(env, mimeType);
    IDocument* parsed = nullptr;
    {
      // The inner block destroys `bytes` once the parser is done and before NewJavaDocument
      // creates a Java object; `parsed` is declared outside it to survive.
      const JavaByteArray bytes(env, data, u"Toveld.parseDocument");
      if (bytes.data() == nullptr) return jobject{};
      parsed = ParseQuietly([&] {
        return DocParser::Instance().ParseBuffer(charset, mime, bytes.data(), bytes.length(), language);
      });
    }
    return NewJavaDocument(env, parsed);
  });
}

}  // extern "C"

namespace {

// The casts to void* hide the parameter lists from the compiler, so each signature must be kept in
// step with its function by hand. For example, ([BILjava/lang/String;I) matches data, charset,
// mimeType, language. The two parseDocument rows differ only in signature and function.
const JNINativeMethod kToveldNatives[] = {
    {const_cast<char*>("outputToGeneralLog"), const_cast<char*>("(Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&Java_com_toveld_Toveld_outputToGeneralLog)},
    {const_cast<char*>("outputToLog"), const_cast<char*>("(ILjava/lang/String;)V"),
     reinterpret_cast<void*>(&Java_com_toveld_Toveld_outputToLog)},
    {const_cast<char*>("parseDocument"), const_cast<char*>("(ILjava/lang/String;I)Lcom/toveld/DocumentBase;"),
     reinterpret_cast<void*>(&Java_com_toveld_Toveld_parseDocument__ILjava_lang_String_2I)},
    {const_cast<char*>("parseDocument"), const_cast<char*>("([BILjava/lang/String;I)Lcom/toveld/DocumentBase;"),
     reinterpret_cast<void*>(&Java_com_toveld_Toveld_parseDocument___3BILjava_lang_String_2I)},
};

}  // namespace

// The span views a static array, so it stays valid after the return and takes its length from the
// rows.
std::span<const JNINativeMethod> ToveldNativeTable() { return kToveldNatives; }

}  // namespace Toveld
