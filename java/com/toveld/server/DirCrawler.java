package com.toveld.server;

import java.rmi.RemoteException;

/**
 * A crawler of a tree of files (type 1): it parses every file whose extension {@code
 * conf/parsers.xml} maps, adds new and changed files, and removes the documents of vanished ones.
 * Its filter rules are the file {@code collections/NAME/CRAWLER.conf}. Errors as {@link Crawler}
 * says.
 */
public interface DirCrawler extends Crawler {
  /** Kept and reported only: the crawl removes the documents of vanished files whatever it says. */
  boolean getDeleteOnMissingSource() throws RemoteException, ServerException;

  /** See {@link #getDeleteOnMissingSource}. */
  void setDeleteOnMissingSource(boolean value) throws RemoteException, ServerException;

  /** The folder the crawl starts from, ending with '/' (empty when none is set). */
  String getRootDirectory() throws RemoteException, ServerException;

  /**
   * Sets the folder the crawl starts from, an absolute path; null or empty clears it. Fails for a
   * relative path and one with a control character.
   */
  void setRootDirectory(String folder) throws RemoteException, ServerException;

  /** What replaces the root directory in the "__url" of the documents (empty: the path itself). */
  String getVirtualMapping() throws RemoteException, ServerException;

  /**
   * See {@link #getVirtualMapping}, such as "http://host/docs/"; documents crawled after it get it.
   * Fails for a mapping that holds the character U+0000.
   */
  void setVirtualMapping(String mapping) throws RemoteException, ServerException;

  /** Whether the crawl goes into subfolders (true by default). */
  boolean isRecursive() throws RemoteException, ServerException;

  /** See {@link #isRecursive}. */
  void setRecursive(boolean recursive) throws RemoteException, ServerException;
}
