package com.toveld.server;

import java.rmi.Remote;
import java.rmi.RemoteException;

/** The server's collections: made, listed, looked up and removed. */
public interface CollectionManager extends Remote {
  /** A new collection; a null or empty path means the default folder. */
  Collection createCollection(String name, String path) throws RemoteException, ServerException;

  /** Lists the collection that lies in {@code path}. */
  Collection addCollection(String name, String path) throws RemoteException, ServerException;

  void deleteCollection(String name) throws RemoteException, ServerException;

  void removeCollection(String name) throws RemoteException, ServerException;

  /** Brings the documents of {@code name2} into {@code name1} and deletes {@code name2}. */
  void mergeCollection(String name1, String name2, boolean asynchronous) throws RemoteException, ServerException;

  void purgeCollection(String name) throws RemoteException, ServerException;

  boolean collectionExists(String name) throws RemoteException, ServerException;

  void closeCollection(String name) throws RemoteException, ServerException;

  void disableCollection(String name) throws RemoteException, ServerException;

  void enableCollection(String name) throws RemoteException, ServerException;

  int getNumberOfCollections() throws RemoteException, ServerException;

  String getDefaultPath() throws RemoteException, ServerException;

  CollectionInfo[] getAllCollectionStatus() throws RemoteException, ServerException;

  /** The collection; release it when done. */
  Collection getCollection(String name) throws RemoteException, ServerException;

  void renameCollection(String oldName, String newName) throws RemoteException, ServerException;

  int getNumDocsInAllCollections() throws RemoteException, ServerException;
}
