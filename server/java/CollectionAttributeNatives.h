// CollectionAttributeNatives: the CollectionImpl natives that declare,
// remove and describe the collection's attributes and list a dimension's
// values. The name-only addAttribute declares a string attribute returned
// with results and nothing else; the full one declares a searchable
// attribute whose search name is the name when `searchable` is set and none
// is given, and empty (so the collection's default) when `searchable` is
// clear, whatever was given.
#pragma once

#include <jni.h>

namespace Toveld {

extern "C" {

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_addAttribute__Ljava_lang_String_2(JNIEnv* env,
                                                                                              jobject self,
                                                                                              jstring name);
JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_addAttribute__Ljava_lang_String_2Ljava_lang_String_2IZZZZZ(
    JNIEnv* env, jobject self, jstring name, jstring searchName, jint type, jboolean searchable, jboolean sortable,
    jboolean returnedWithResults, jboolean tokenized, jboolean dimension);
JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_deleteAttribute(JNIEnv* env, jobject self, jstring name);
// Throws ServerException (44) for an unknown name.
JNIEXPORT jobject JNICALL Java_com_toveld_server_CollectionImpl_getAttribute(JNIEnv* env, jobject self, jstring name);
// Throws ServerException: 44 for an unknown name, 56 for an attribute that
// is no dimension.
JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getValuesForAttribute(JNIEnv* env, jobject self,
                                                                                           jstring name);

}  // extern "C"

}  // namespace Toveld
