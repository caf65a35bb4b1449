/*
 * Carries attribute calls from Java to the native collection behind a CollectionImpl object. Each
 * native enters through WithCollection, which finds the Collection for `self` and runs the lambda
 * on it; the lambda converts the Java strings, makes one collection call and turns any result into
 * a Java object. Nothing is kept here between calls.
 */
#include "server/java/CollectionAttributeNatives.h"

#include <vector>

#include "runtime/java/JavaStrings.h"
#include "server/java/CollectionListNatives.h"
#include "server/java/CollectionNatives.h"
#include "server/java/JavaRecordArrays.h"

namespace Toveld {

extern "C" {

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_addAttribute__Ljava_lang_String_2(JNIEnv* env,
                                                                                              jobject self,
                                                                                              jstring name) {
  WithCollection(env, self, "CollectionImpl.addAttribute",
                 [&](Collection& collection) { collection.AddAttribute(JStringToWString(env, name)); });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_addAttribute__Ljava_lang_String_2Ljava_lang_String_2IZZZZZ(
    JNIEnv* env, jobject self, jstring name, jstring searchName, jint type, jboolean searchable, jboolean sortable,
    jboolean returnedWithResults, jboolean tokenized, jboolean dimension) {
  WithCollection(env, self, "CollectionImpl.addAttribute", [&](Collection& collection) {
    const WString attribute = JStringToWString(env, name);
    WString search;
    // With name "Title" and an empty searchName, a searchable attribute gets the search name
    // "Title"; with searchable clear, `search` stays empty and searchName is not even read.
    if (searchable != 0) {
      search = JStringToWString(env, searchName);
      if (search.empty()) search = attribute;
    }
    // The argument order differs from the Java method's: returnedWithResults comes before
    // sortable, and type follows the flags. The flags are plain bools, so swapping two would still
    // compile.
    collection.AddAttribute2(attribute, search, returnedWithResults != 0, sortable != 0, tokenized != 0, type,
                             dimension != 0);
  });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_deleteAttribute(JNIEnv* env, jobject self, jstring name) {
  WithCollection(env, self, "CollectionImpl.deleteAttribute",
                 [&](Collection& collection) { collection.DeleteAttribute(JStringToWString(env, name)); });
}

JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_getAttribute(JNIEnv* env, jobject self, jstring name) {
  return WithCollection(env, self, "CollectionImpl.getAttribute", jobject{}, [&](Collection& collection) {
    // The reference is dereferenced without a test, which relies on GetAttribute throwing for an
    // unknown name and not giving null.
    const Ref<AttributeDefinition> attribute = collection.GetAttribute(JStringToWString(env, name));
    return NewJavaAttributeInformation(env, *attribute);
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getValuesForAttribute(JNIEnv* env, jobject self,
                                                                                           jstring name) {
  return WithCollection(env, self, "CollectionImpl.getValuesForAttribute", jobjectArray{}, [&](Collection& collection) {
    std::vector<WString> values;
    collection.GetValuesForAttribute(JStringToWString(env, name), values);
    return NewStringArray(env, values);
  });
}

}  // extern "C"

}  // namespace Toveld
