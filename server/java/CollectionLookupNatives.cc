/*
 * Passes document removal, partition adding and two string lookups from Java to the collection.
 * Each native reaches its Collection through WithCollection; the lookups let the collection fill a
 * vector of strings, which NewStringArray then copies into a Java array. Adding a partition is the
 * exception to the direct route, as it goes through the CollectionManager singleton with the
 * collection as an argument.
 */
#include "server/java/CollectionLookupNatives.h"

#include <vector>

#include "collections/CollectionManager.h"
#include "runtime/java/JavaStrings.h"
#include "server/java/CollectionNatives.h"
#include "server/java/JavaRecordArrays.h"

namespace Toveld {

extern "C" {

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_removeDocument(JNIEnv* env, jobject self, jstring url) {
  WithCollection(env, self, "CollectionImpl.removeDocument",
                 [&](Collection& collection) { collection.RemoveDocument(JStringToWString(env, url)); });
}

JNIEXPORT void JNICALL Java_com_toveld_server_CollectionImpl_addPartition(JNIEnv* env, jobject self, jstring path) {
  WithCollection(env, self, "CollectionImpl.addPartition",
                 [&](Collection& collection) {
                   // The manager knows which folders the other collections use.
                   CollectionManager::Instance().AddPartition(collection, JStringToWString(env, path));
                 });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getWildcards(JNIEnv* env, jobject self,
                                                                                  jstring prefix, jint maximum) {
  return WithCollection(env, self, "CollectionImpl.getWildcards", jobjectArray{}, [&](Collection& collection) {
    std::vector<WString> words;
    // `maximum` is passed on as Java gave it; no range is checked here, so zero and negative
    // values are for the collection to interpret.
    collection.GetWildcards(JStringToWString(env, prefix), maximum, words);
    return NewStringArray(env, words);
  });
}

JNIEXPORT jobjectArray JNICALL Java_com_toveld_server_CollectionImpl_getDocumentSummary(JNIEnv* env, jobject self,
                                                                                        jstring url, jint percentage) {
  return WithCollection(env, self, "CollectionImpl.getDocumentSummary", jobjectArray{}, [&](Collection& collection) {
    std::vector<WString> sentences;
    // `percentage` is likewise not limited to 0 to 100 before the call. The sentences keep the
    // order in which the collection put them in the vector.
    collection.GetDocumentSummary(JStringToWString(env, url), percentage, sentences);
    return NewStringArray(env, sentences);
  });
}

}  // extern "C"

}  // namespace Toveld
