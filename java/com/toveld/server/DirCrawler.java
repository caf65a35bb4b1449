package com.toveld.server;

import java.rmi.RemoteException;

/**
 * A crawler of a tree of files (type 1): it parses every file whose extension {@code
 * conf/parsers.xml} maps, adds new and changed files, and removes the documents of vanished ones.
 * Its filter rules are the file {@code collections/NAME/CRAWLER.conf}. Errors as {@link Crawler}
 * says.
 */
public interface DirCrawler extends Crawler {
  /**
   * Whether a smart crawl ({@code start(true)}) removes the documents of files that vanished
   * (true by default); with false they stay. A full crawl parses every file again and keeps no
   * document of a file it did not find.
   */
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

  /**
   * What replaces the root directory in the "__url" of the results (empty: the path itself); the
   * results' "__raw_url" keeps the path.
   */
  String getVirtualMapping() throws RemoteException, ServerException;

  /**
   * Sets {@link #getVirtualMapping}, such as "http://host/docs/" ('/' is put at its end), for every
   * search from then on, of the documents crawled before too. A mapping that is a URL (a scheme and
   * "://") takes the rest of each path percent-encoded as the segments of a URL's path, byte by
   * byte of its UTF-8 ("with space.txt" as "with%20space.txt", '#' as "%23", '\' as "%5C", a byte of
   * a name that is not UTF-8 as itself, "%E9"); one that is a path takes the rest as it is.
   * Fails for a mapping that holds the character U+0000.
   */
  void setVirtualMapping(String mapping) throws RemoteException, ServerException;

  /** Whether the crawl goes into subfolders (true by default). */
  boolean isRecursive() throws RemoteException, ServerException;

  /** See {@link #isRecursive}. */
  void setRecursive(boolean recursive) throws RemoteException, ServerException;
}
