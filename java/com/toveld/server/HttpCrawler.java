package com.toveld.server;

import java.rmi.RemoteException;

/**
 * A crawler of a web site (type 0): from its root URL it fetches pages one at a time over
 * {@code http://}, obeys robots.txt and its filter rules, and follows links. Pages are asked for
 * with gzip and deflate and decoded, read in the charset of their Content-Type header when it names
 * one, and taken up to 32 MiB (the rest of a larger page is not indexed). A transfer that receives
 * fewer than 100 bytes a second for 30 seconds ends, as an error the next crawl asks for again.
 * Settings marked "kept and reported only" are stored and handed back but change nothing of the
 * crawl. Errors as {@link Crawler} says.
 */
public interface HttpCrawler extends Crawler {
  /** Kept and reported only: the crawl never removes the documents of vanished pages. */
  boolean getDeleteOnMissingSource() throws RemoteException, ServerException;

  /** See {@link #getDeleteOnMissingSource}. */
  void setDeleteOnMissingSource(boolean value) throws RemoteException, ServerException;

  /** The page the crawl starts from. */
  String getRootURL() throws RemoteException, ServerException;

  /** The filter rules, each "allow:", "disallow:", "noindex:" or "nofollow:" and a URL pattern. */
  String[] getURLFilters() throws RemoteException, ServerException;

  /** Whether links to CGI programs are refused (true by default). */
  boolean getDisallowURLsToCGI() throws RemoteException, ServerException;

  /** Whether URLs with a query string are refused (true by default). */
  boolean getDisallowURLsWithQuery() throws RemoteException, ServerException;

  /** Whether the folders of FrontPage sites ("_vti_" and the like) are refused (false by default). */
  boolean getDisallowFrontPageDirs() throws RemoteException, ServerException;

  /** Whether the view and action links of Lotus Domino sites are refused (false by default). */
  boolean getFilterLotusDominoLinks() throws RemoteException, ServerException;

  /** The HTTP user agent and robots.txt name ("Toveld_Spider" by default). */
  String getAgentName() throws RemoteException, ServerException;

  /** Kept and reported only: the crawl fetches one page at a time. */
  int getMaxSimultaneousConnections() throws RemoteException, ServerException;

  /** Kept and reported only: the crawl never retries a request. */
  int getNumberOfRetries() throws RemoteException, ServerException;

  /**
   * The seconds a connection may take to open (20 by default; 0: libcurl's own bound, 300 seconds);
   * one that does not open in time is an error the next crawl asks for again. Once it is open, no
   * time bounds a transfer but the low-speed limit: one that receives fewer than 100 bytes a second
   * for 30 seconds ends.
   */
  int getHTTPConnectionTimeout() throws RemoteException, ServerException;

  /** Kept and reported only: the crawl never waits between requests. */
  int getSleepTimeBetweenRequests() throws RemoteException, ServerException;

  /** Whether robots.txt is ignored (false by default). */
  boolean getIgnoreRobotsTxt() throws RemoteException, ServerException;

  /** Whether a page's robots meta tag is ignored (false by default). */
  boolean getIgnoreDocumentDirectives() throws RemoteException, ServerException;

  /**
   * Kept and reported only: the crawl fetches no {@code https://} page, and {@link #setRootURL}
   * refuses a root of another scheme than {@code http://}.
   */
  boolean getIndexSSL() throws RemoteException, ServerException;

  /** Kept and reported only: the crawl uses no proxy. */
  String getProxyName() throws RemoteException, ServerException;

  /** Kept and reported only: the crawl uses no proxy. */
  String getProxyUserName() throws RemoteException, ServerException;

  /** Always empty: the stored password is never handed out. */
  String getProxyPassword() throws RemoteException, ServerException;

  /** The most links a fetched page may be away from the root (no limit by default). */
  int getMaxHopsFromRoot() throws RemoteException, ServerException;

  /** Kept and reported only. */
  boolean getManuallyDeleteOldDocuments() throws RemoteException, ServerException;

  /**
   * Sets the root page; "http://" is put in front of a URL without a scheme; null changes nothing.
   * Fails for a URL of another scheme than {@code http://} (such as {@code https://} or {@code
   * javascript:}), with an error naming the scheme: the crawler fetches only {@code http://} pages;
   * for a URL that names no host (such as {@code //host/}) or whose host or port cannot be one,
   * with an error saying why; and for a URL with a control character.
   */
  void setRootURL(String value) throws RemoteException, ServerException;

  /**
   * Replaces the filter rules, tried in order (the first that matches decides; a URL that no rule
   * matches is not fetched; with no rules the root's site is allowed); null removes them all, a
   * null element is skipped. Fails, keeping the rules held, for a rule that begins with none of
   * "disallow:", "allow:", "noindex:" and "nofollow:" (in any letter case), holds a control
   * character or an unpaired surrogate, or whose pattern is no expression a crawl can use. The
   * rules are kept in the crawler's filter file, which gives their ASCII capitals back small.
   */
  void setURLFilters(String[] rules) throws RemoteException, ServerException;

  /** See {@link #getDisallowURLsToCGI}. */
  void setDisallowURLsToCGI(boolean value) throws RemoteException, ServerException;

  /** See {@link #getDisallowURLsWithQuery}. */
  void setDisallowURLsWithQuery(boolean value) throws RemoteException, ServerException;

  /** See {@link #getDisallowFrontPageDirs}. */
  void setDisallowFrontPageDirs(boolean value) throws RemoteException, ServerException;

  /** See {@link #getFilterLotusDominoLinks}. */
  void setFilterLotusDominoLinks(boolean value) throws RemoteException, ServerException;

  /** See {@link #getAgentName}; fails for a name with a control character. */
  void setAgentName(String value) throws RemoteException, ServerException;

  /** Kept and reported only. */
  void setMaxSimultaneousConnections(int value) throws RemoteException, ServerException;

  /** Kept and reported only. */
  void setNumberOfRetries(int value) throws RemoteException, ServerException;

  /** See {@link #getHTTPConnectionTimeout}; fails below 0. */
  void setHTTPConnectionTimeout(int value) throws RemoteException, ServerException;

  /** Kept and reported only. */
  void setSleepTimeBetweenRequests(int value) throws RemoteException, ServerException;

  /** See {@link #getIgnoreRobotsTxt}. */
  void setIgnoreRobotsTxt(boolean value) throws RemoteException, ServerException;

  /** See {@link #getIgnoreDocumentDirectives}. */
  void setIgnoreDocumentDirectives(boolean value) throws RemoteException, ServerException;

  /** Kept and reported only. */
  void setIndexSSL(boolean value) throws RemoteException, ServerException;

  /** Kept and reported only; fails for a name with a control character. */
  void setProxyName(String value) throws RemoteException, ServerException;

  /** Kept and reported only; fails for a name with a control character. */
  void setProxyUserName(String value) throws RemoteException, ServerException;

  /**
   * Kept only, encrypted with the installation's key; never handed back. Fails for a password with
   * a control character.
   */
  void setProxyPassword(String value) throws RemoteException, ServerException;

  /** See {@link #getMaxHopsFromRoot}; fails below 0. */
  void setMaxHopsFromRoot(int value) throws RemoteException, ServerException;

  /** Kept and reported only. */
  void setManuallyDeleteOldDocuments(boolean value) throws RemoteException, ServerException;

  /** The crawl database: the collection's folder, the crawler's name and ".db". */
  String getPathToDB() throws RemoteException, ServerException;
}
