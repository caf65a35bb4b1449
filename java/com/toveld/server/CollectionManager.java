package com.toveld.server;

import java.rmi.Remote;
import java.rmi.RemoteException;

/**
 * The server's collections: made, listed, looked up and removed. Clients find it in the server's
 * RMI registry under the name "ToveldCollectionManager". Collection names compare without regard
 * to letter case.
 *
 * <p>Errors: every method throws {@link RemoteException} when the server cannot be reached, and
 * {@link ServerException} with the server's message when it refuses the call: "There is no
 * collection named NAME" for a name that is not listed, "The server is stopping; the request was
 * not carried out" while the server stops, and the errors named with each method.
 */
public interface CollectionManager extends Remote {
  /**
   * A new, empty collection in a folder of its name under the folder {@code path}, or under the
   * server's {@code collections/} when {@code path} is null or empty (where a collection renamed
   * since, or one taken off the list with {@link #removeCollection}, keeps that folder, the new one
   * gets "NAME-2", "NAME-3"...). Fails when a collection of
   * that name exists, when another collection or one of its partitions uses the folder, for a
   * {@code path} that is relative or holds a control character, and for a name that is empty, "." or "..", or holds
   * '/', a control character or an unpaired surrogate.
   */
  Collection createCollection(String name, String path) throws RemoteException, ServerException;

  /**
   * Lists under {@code name} the collection that lies in the folder {@code path} (one removed
   * with {@link #removeCollection}, or copied from another server). Fails when a collection of
   * that name exists, the folder does not exist or is given as a relative path, or another
   * collection or one of its partitions uses it.
   */
  Collection addCollection(String name, String path) throws RemoteException, ServerException;

  /**
   * Stops the collection's crawls and waits for them (at most 30 seconds), deletes its documents,
   * its folder and its partitions' folders, takes it off the list and writes "Collection NAME
   * deleted" to the general log;
   * {@link Collection#deleteCollection} does the same. A client that still holds the collection
   * can no longer use it: its calls fail with "The collection NAME has been deleted", and its
   * status reads 3 (disabled). Nothing the deleted collection still held reaches a collection made
   * later under the same name. Fails when no collection has the name.
   */
  void deleteCollection(String name) throws RemoteException, ServerException;

  /**
   * Takes the collection off the list and keeps its folder; {@link #addCollection} lists it again.
   * The general log says "Collection NAME deleted" all the same.
   */
  void removeCollection(String name) throws RemoteException, ServerException;

  /**
   * Brings the documents of {@code name2} into {@code name1}, then deletes {@code name2} (a
   * document of both, by its "__url", keeps {@code name2}'s copy). A merge that fails lists
   * {@code name2} again with its documents. With {@code asynchronous} the call returns at once and
   * the merge runs on; its failure is then written to the general log only. Fails when both names
   * are one collection and when {@code name2} has more than one partition.
   */
  void mergeCollection(String name1, String name2, boolean asynchronous) throws RemoteException, ServerException;

  /** Removes every document of the collection; its settings, attributes and crawlers stay. */
  void purgeCollection(String name) throws RemoteException, ServerException;

  /** Whether a collection of that name is listed. */
  boolean collectionExists(String name) throws RemoteException, ServerException;

  /** Closes the collection's files; its next use opens them again. */
  void closeCollection(String name) throws RemoteException, ServerException;

  /**
   * Disables the collection: every use of it is refused until it is enabled; kept across restarts.
   * Its running crawls are stopped first, as {@code stop()} does, and waited for.
   */
  void disableCollection(String name) throws RemoteException, ServerException;

  /** Enables a disabled collection. */
  void enableCollection(String name) throws RemoteException, ServerException;

  /** How many collections are listed. */
  int getNumberOfCollections() throws RemoteException, ServerException;

  /** The folder new collections go into by default (the server's {@code collections/}). */
  String getDefaultPath() throws RemoteException, ServerException;

  /**
   * Every listed collection with its status (<a
   * href="doc-files/codes.html#collection-status">collection status</a>) and description.
   */
  CollectionInfo[] getAllCollectionStatus() throws RemoteException, ServerException;

  /** The collection, opened when it was closed; {@link Collection#release} it when done. */
  Collection getCollection(String name) throws RemoteException, ServerException;

  /**
   * Lists the collection under the new name, which it answers from then on ({@link
   * Collection#getName}, its errors, its log file); its folder keeps the old name and is given to
   * no other collection. Fails when a collection of the new name exists.
   */
  void renameCollection(String oldName, String newName) throws RemoteException, ServerException;

  /** The live documents of every collection together. */
  int getNumDocsInAllCollections() throws RemoteException, ServerException;
}
