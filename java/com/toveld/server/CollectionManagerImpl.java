package com.toveld.server;

/** The collection manager, all given by native code. */
public class CollectionManagerImpl implements CollectionManager {
  public CollectionManagerImpl() {}

  @Override
  public native Collection createCollection(String name, String path) throws ServerException;

  @Override
  public native Collection addCollection(String name, String path) throws ServerException;

  @Override
  public native void deleteCollection(String name) throws ServerException;

  @Override
  public native void removeCollection(String name) throws ServerException;

  @Override
  public native void mergeCollection(String name1, String name2, boolean asynchronous) throws ServerException;

  @Override
  public native void purgeCollection(String name) throws ServerException;

  @Override
  public native boolean collectionExists(String name) throws ServerException;

  @Override
  public native void closeCollection(String name) throws ServerException;

  @Override
  public native void disableCollection(String name) throws ServerException;

  @Override
  public native void enableCollection(String name) throws ServerException;

  @Override
  public native int getNumberOfCollections() throws ServerException;

  @Override
  public native String getDefaultPath() throws ServerException;

  @Override
  public native CollectionInfo[] getAllCollectionStatus() throws ServerException;

  @Override
  public native Collection getCollection(String name) throws ServerException;

  @Override
  public native void renameCollection(String oldName, String newName) throws ServerException;

  @Override
  public native int getNumDocsInAllCollections() throws ServerException;
}
