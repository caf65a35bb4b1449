// The natives of com.toveld.DocumentBase and com.toveld.Document: a Java
// document's view of its native document, made by its first call.
#include <jni.h>

#include "crawlers/java/JavaDocumentPeer.h"
#include "crawlers/java/JavaExtensionNatives.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/java/JNIException.h"
#include "runtime/java/JavaCoreClasses.h"
#include "runtime/java/JavaDates.h"
#include "runtime/java/JavaNativeGuard.h"
#include "runtime/java/JavaStrings.h"

namespace Toveld {
namespace {

// Looks the native document up inside the guarded lambda, so that an error raised by
// JavaDocumentOf is met by GuardNative just like one raised by the body. The type of `empty` fixes
// Result, and the body's value must convert to it.
template <typename Result, typename Body>
Result WithDocument(JNIEnv* env, jobject self, const char* native, const WChar* context, Result empty, Body&& body) {
  return GuardNative(env, native, empty, [&] { return body(JavaDocumentOf(env, self, context)); });
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_toveld_DocumentBase_getLanguage(JNIEnv* env, jobject self) {
  return WithDocument(env, self, "DocumentBase.getLanguage", u"DocumentBase.getLanguage", jint{},
                      [](IDocument& d) { return d.GetLanguage(); });
}

JNIEXPORT void JNICALL Java_com_toveld_DocumentBase_setLanguage(JNIEnv* env, jobject self, jint language) {
  // Result cannot be void here, so the setters pass 0 and have their bodies return an integer,
  // which is then dropped.
  WithDocument(env, self, "DocumentBase.setLanguage", u"DocumentBase.setLanguage", 0,
               [&](IDocument& d) { return d.SetLanguage(language); });
}

// The part after the double underscore is JNI's encoding of the argument types, in which _2 stands
// for a semicolon and a single underscore for a slash. Overloaded natives need it, since the short
// name would be the same for all three addAttribute methods.
JNIEXPORT void JNICALL Java_com_toveld_DocumentBase_addAttribute__Ljava_lang_String_2Ljava_lang_String_2(
    JNIEnv* env, jobject self, jstring name, jstring value) {
  WithDocument(env, self, "DocumentBase.addAttribute", u"DocumentBase.addAttribute", 0, [&](IDocument& d) {
    // Both converted strings are temporaries that last to the end of this statement, so the two
    // pointers hold for this call only.
    d.AddStringAttribute(JStringToWString(env, name).c_str(), JStringToWString(env, value).c_str());
    return 0;
  });
}

JNIEXPORT void JNICALL Java_com_toveld_DocumentBase_addAttribute__Ljava_lang_String_2I(JNIEnv* env, jobject self,
                                                                                    jstring name, jint value) {
  WithDocument(env, self, "DocumentBase.addAttribute", u"DocumentBase.addAttribute", 0, [&](IDocument& d) {
    // The integer goes in as a time as it stands, the same kind of attribute that the Date
    // overload adds after its conversion.
    d.AddTimeAttribute(JStringToWString(env, name).c_str(), value);
    return 0;
  });
}

JNIEXPORT void JNICALL Java_com_toveld_DocumentBase_addAttribute__Ljava_lang_String_2Ljava_util_Date_2(
    JNIEnv* env, jobject self, jstring name, jobject date) {
  WithDocument(env, self, "DocumentBase.addAttribute", u"DocumentBase.addAttribute", 0, [&](IDocument& d) {
    // Tested first, because JNI leaves a method call on a null object undefined.
    if (date == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"DocumentBase.addAttribute");
    if (g_javaCoreClasses.dateGetTime == nullptr) throw JNIException("java.util.Date is not set up");
    const int32_t time = JavaDateToTime(env, date);
    // A Java exception from the conversion is still pending here. The attribute is not added,
    // since the string conversion below would make JNI calls that are not allowed in that state.
    if (env->ExceptionCheck()) return 0;
    d.AddTimeAttribute(JStringToWString(env, name).c_str(), time);
    return 0;
  });
}

JNIEXPORT jstring JNICALL Java_com_toveld_DocumentBase_getAttribute(JNIEnv* env, jobject self, jstring name) {
  return WithDocument(env, self, "DocumentBase.getAttribute", u"DocumentBase.getAttribute", jstring{},
                      [&](IDocument& d) {
                        const WChar* value = nullptr;
                        // An attribute that is not found gives Java a null string, not an
                        // exception.
                        if (!d.GetAttribute(JStringToWString(env, name).c_str(), &value)) return jstring{};
                        return WStringToJString(env, value);
                      });
}

// Goes round WithDocument, which would first ask for the native document of an object that is
// about to be collected, and hands the Java object itself to ReleaseJavaDocument.
JNIEXPORT void JNICALL Java_com_toveld_DocumentBase_finalize(JNIEnv* env, jobject self) {
  GuardNative(env, "DocumentBase.finalize", [&] { ReleaseJavaDocument(env, self); });
}

JNIEXPORT jstring JNICALL Java_com_toveld_Document_getText(JNIEnv* env, jobject self) {
  return WithDocument(env, self, "Document.getText", u"Document.getText", jstring{}, [&](IDocument& d) {
    // The view is built from pointer and length, so the copy does not depend on a terminating
    // zero. The length is the one getTextLength reports.
    return WStringToJString(env, WStringView(d.GetText(), static_cast<size_t>(d.GetTextLength())));
  });
}

JNIEXPORT void JNICALL Java_com_toveld_Document_setText(JNIEnv* env, jobject self, jstring text) {
  WithDocument(env, self, "Document.setText", u"Document.setText", 0, [&](IDocument& d) {
    // The converted text lives until this call returns, so the pointer must not be used after it.
    d.SetText(JStringToWString(env, text).c_str());
    return 0;
  });
}

JNIEXPORT jint JNICALL Java_com_toveld_Document_getTextLength(JNIEnv* env, jobject self) {
  return WithDocument(env, self, "Document.getTextLength", u"Document.getTextLength", jint{},
                      [](IDocument& d) { return d.GetTextLength(); });
}

JNIEXPORT void JNICALL Java_com_toveld_Document_addField(JNIEnv* env, jobject self, jstring name, jint start,
                                                        jint end) {
  WithDocument(env, self, "Document.addField", u"Document.addField", 0, [&](IDocument& d) {
    d.AddField(JStringToWString(env, name).c_str(), start, end);
    return 0;
  });
}

JNIEXPORT jint JNICALL Java_com_toveld_Document_getNumberOfFields(JNIEnv* env, jobject self) {
  return WithDocument(env, self, "Document.getNumberOfFields", u"Document.getNumberOfFields", jint{},
                      [](IDocument& d) { return d.GetNumberOfFields(); });
}

// Java cannot see its String and Integer arguments changed, so the field
// cannot be handed back through them; the call only checks the index.
JNIEXPORT void JNICALL Java_com_toveld_Document_getField(JNIEnv* env, jobject self, jint index, jstring, jobject,
                                                        jobject) {
  WithDocument(env, self, "Document.getField", u"Document.getField", 0, [&](IDocument& d) {
    // Valid indexes run from 0 to count - 1. With 3 fields, index 2 passes and index 3 raises the
    // error with the values 3 and 3; with no fields every index is refused.
    const int32_t count = d.GetNumberOfFields();
    if (index < 0 || index >= count) throw ServerRuntimeError(kErrorFieldIndexOutOfRange, index, count);
    return 0;
  });
}

}  // extern "C"

namespace {

// The casts fit the entry to JNINativeMethod, whose name and signature are plain char pointers in
// common versions of jni.h and whose function is a void pointer. The compiler therefore cannot
// check a function against its signature string.
#define TOVELD_NATIVE(name, signature, function) \
  JNINativeMethod { const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(&function) }

// Each signature must match the Java declaration exactly, or registration fails. The three
// addAttribute entries share one name and are told apart by signature alone, so each must stay
// paired with its own function.
const JNINativeMethod kDocumentBaseNatives[] = {
    TOVELD_NATIVE("getLanguage", "()I", Java_com_toveld_DocumentBase_getLanguage),
    TOVELD_NATIVE("setLanguage", "(I)V", Java_com_toveld_DocumentBase_setLanguage),
    TOVELD_NATIVE("addAttribute", "(Ljava/lang/String;Ljava/lang/String;)V",
                  Java_com_toveld_DocumentBase_addAttribute__Ljava_lang_String_2Ljava_lang_String_2),
    TOVELD_NATIVE("addAttribute", "(Ljava/lang/String;I)V",
                  Java_com_toveld_DocumentBase_addAttribute__Ljava_lang_String_2I),
    TOVELD_NATIVE("addAttribute", "(Ljava/lang/String;Ljava/util/Date;)V",
                  Java_com_toveld_DocumentBase_addAttribute__Ljava_lang_String_2Ljava_util_Date_2),
    TOVELD_NATIVE("getAttribute", "(Ljava/lang/String;)Ljava/lang/String;", Java_com_toveld_DocumentBase_getAttribute),
    TOVELD_NATIVE("finalize", "()V", Java_com_toveld_DocumentBase_finalize),
};

// The last two arguments of getField are Integer objects, while addField takes two plain ints;
// hence the different signatures.
const JNINativeMethod kDocumentNatives[] = {
    TOVELD_NATIVE("getText", "()Ljava/lang/String;", Java_com_toveld_Document_getText),
    TOVELD_NATIVE("setText", "(Ljava/lang/String;)V", Java_com_toveld_Document_setText),
    TOVELD_NATIVE("getTextLength", "()I", Java_com_toveld_Document_getTextLength),
    TOVELD_NATIVE("addField", "(Ljava/lang/String;II)V", Java_com_toveld_Document_addField),
    TOVELD_NATIVE("getNumberOfFields", "()I", Java_com_toveld_Document_getNumberOfFields),
    TOVELD_NATIVE("getField", "(ILjava/lang/String;Ljava/lang/Integer;Ljava/lang/Integer;)V",
                  Java_com_toveld_Document_getField),
};

#undef TOVELD_NATIVE

}  // namespace

// The tables are private to this translation unit and static, so the spans given out here stay
// valid for the life of the program.
std::span<const JNINativeMethod> DocumentBaseNativeTable() { return kDocumentBaseNatives; }
std::span<const JNINativeMethod> DocumentNativeTable() { return kDocumentNatives; }

}  // namespace Toveld
