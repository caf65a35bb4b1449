package com.toveld.server;

import java.rmi.RemoteException;

/** A crawler of a tree of files (type 1). */
public interface DirCrawler extends Crawler {
  boolean getDeleteOnMissingSource() throws RemoteException, ServerException;

  void setDeleteOnMissingSource(boolean value) throws RemoteException, ServerException;

  /** The folder the crawl starts from, ending with '/' (empty when none is set). */
  String getRootDirectory() throws RemoteException, ServerException;

  /** An absolute folder; null or empty clears it. */
  void setRootDirectory(String folder) throws RemoteException, ServerException;

  /** What replaces the root directory in the URLs of results. */
  String getVirtualMapping() throws RemoteException, ServerException;

  void setVirtualMapping(String mapping) throws RemoteException, ServerException;

  boolean isRecursive() throws RemoteException, ServerException;

  void setRecursive(boolean recursive) throws RemoteException, ServerException;
}
