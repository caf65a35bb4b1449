package com.toveld.server;

import java.rmi.RemoteException;

/**
 * A crawler written in Java (types 100 to 199 of {@code conf/crawlers.xml}): a class that
 * extends {@link com.toveld.CustomCrawler}, which the server runs. Errors as {@link Crawler}
 * says.
 */
public interface JavaCrawler extends Crawler {
  /** The parameters the crawler's class offers, with their current values. */
  JavaCrawlerParameterInfo[] getParameterInfo() throws RemoteException, ServerException;

  /**
   * Hands the named parameters to the crawler's class ({@link com.toveld.CustomCrawler#setParameters}),
   * pairing names and values up to the shorter array. Fails when a value is neither a String nor
   * null, or when the class throws.
   */
  void setParameterValues(String[] names, Object[] values) throws RemoteException, ServerException;

  /**
   * Saves the crawler and makes its Java object anew from its type's class (after {@link
   * Server#reloadCrawlers}, the new class); waits for a running crawl to end.
   */
  void reinitializeCrawler() throws RemoteException, ServerException;
}
