package com.toveld.server;

import java.rmi.RemoteException;

/** A crawler written in Java (types 100 to 199). */
public interface JavaCrawler extends Crawler {
  JavaCrawlerParameterInfo[] getParameterInfo() throws RemoteException, ServerException;

  /** Pairs names and values up to the shorter array; each value must be a String or null. */
  void setParameterValues(String[] names, Object[] values) throws RemoteException, ServerException;

  /** Saves the crawler and makes its Java object anew; waits for a running crawl to end. */
  void reinitializeCrawler() throws RemoteException, ServerException;
}
