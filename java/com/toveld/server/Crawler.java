package com.toveld.server;

import java.rmi.Remote;
import java.rmi.RemoteException;
import java.util.Date;

/**
 * One crawler of a collection, as {@link Collection#getCrawler} and {@link
 * Collection#createCrawler} hand it out. Its class follows the crawler's type: {@link
 * HttpCrawler}, {@link DirCrawler}, {@link DatabaseCrawler} or {@link JavaCrawler}. Settings set
 * here are kept with the crawler (its {@code .crawler} file in the collection's folder); a crawl
 * reads them when it starts.
 *
 * <p>Errors: every method throws {@link RemoteException} when the server cannot be reached, and
 * {@link ServerException} with the server's message when it refuses the call ("The server is
 * stopping; the request was not carried out" while it stops, "The collection has no crawler named
 * NAME" for every call once the crawler or its collection is deleted, and the errors named with
 * each method). The numbers it takes and gives are listed in <a
 * href="doc-files/codes.html">Numeric codes</a>.
 */
public interface Crawler extends Remote {
  /** The crawler's name, unique in its collection in any letter case. */
  String getName() throws RemoteException, ServerException;

  /**
   * 0 stopped, 1 running, 2 paused, 3 stopping, 4 shutting down (<a
   * href="doc-files/codes.html#crawler-status">crawler status</a>). A client that waits for a
   * crawl polls this until it is 0.
   */
  int getStatus() throws RemoteException, ServerException;

  /**
   * 0 web, 1 directory, 2 database, 100 to 199 a Java crawler type (<a
   * href="doc-files/codes.html#crawler-types">crawler types</a>).
   */
  int getType() throws RemoteException, ServerException;

  /**
   * The language the crawler's documents are indexed in, which chooses their stop words, stems and
   * word cutting (<a href="doc-files/codes.html#languages">languages</a>; 0 English by default).
   */
  int getDefaultLanguage() throws RemoteException, ServerException;

  /**
   * See {@link #getDefaultLanguage}; a query finds the documents' words in the same language.
   * Fails for a number outside 0 to 7.
   */
  void setDefaultLanguage(int language) throws RemoteException, ServerException;

  /**
   * The encoding of documents that declare none and are not valid UTF-8 (<a
   * href="doc-files/codes.html#character-encodings">character encodings</a>; 0 ISO-8859-1 by
   * default). A byte-order mark, a page's Content-Type charset and an HTML page's own declaration
   * count as declarations; UTF-16 without a mark is found by its NULs.
   */
  int getDefaultCharacterEncoding() throws RemoteException, ServerException;

  /** See {@link #getDefaultCharacterEncoding}; fails for a number outside 0 to 62. */
  void setDefaultCharacterEncoding(int encoding) throws RemoteException, ServerException;

  /** Whether the collection is optimized after each crawl of this crawler. */
  boolean getOptimizeAfterCrawl() throws RemoteException, ServerException;

  /** See {@link #getOptimizeAfterCrawl}. */
  void setOptimizeAfterCrawl(boolean value) throws RemoteException, ServerException;

  /**
   * Starts a crawl on a thread of the server and returns; nothing when a crawl runs already.
   * {@code smartRecrawl} crawls only what changed since the last crawl; false crawls everything
   * again. The crawl ends by itself, or by {@link #stop}; poll {@link #getStatus} for its end.
   * Fails when the collection is read-only.
   */
  void start(boolean smartRecrawl) throws RemoteException, ServerException;

  /**
   * Asks a running crawl to end at its next check (status 3, then 0); what it added is kept and
   * written to disk, so that searches find it at once. Nothing when no crawl runs; a paused crawl
   * must be resumed first.
   */
  void stop() throws RemoteException, ServerException;

  /** Holds a running crawl at its next check (status 2); nothing when no crawl runs. */
  void pause() throws RemoteException, ServerException;

  /** Lets a paused crawl go on. */
  void resume() throws RemoteException, ServerException;

  /** Removes from the collection every document this crawler added; fails when it is read-only. */
  void removeAllCrawledDocuments() throws RemoteException, ServerException;

  /**
   * Adds a schedule that starts a smart recrawl (<a
   * href="doc-files/codes.html#crawl-schedules">crawl schedules</a>): 0 daily, 1 weekly ({@code
   * param} the day of the week, 0 Sunday), 2 monthly ({@code param} the day of the month) at
   * {@code hour}:{@code minute} local time, or 3 every {@code param} minutes. Returns the
   * schedule's id. Fails for a type outside 0 to 3, for type 3 with {@code param} below 1, a day of
   * the week outside 0 to 6, a day of the month outside 1 to 31, an hour outside 0 to 23 and a
   * minute outside 0 to 59.
   */
  int addCrawlSchedule(int type, int param, int hour, int minute) throws RemoteException, ServerException;

  /** Removes the schedule of the id; false when no schedule has it. */
  boolean removeCrawlSchedule(int scheduleId) throws RemoteException, ServerException;

  /** Removes every schedule of the crawler. */
  void removeAllSchedules() throws RemoteException, ServerException;

  /** The crawler's schedules; null when it has none. */
  ScheduleInfo[] getScheduledTimes() throws RemoteException, ServerException;

  /** When the next scheduled crawl starts; the Date of 0 when none is due. */
  Date getNextScheduledTime() throws RemoteException, ServerException;

  /**
   * When the last crawl that ran to its end started, the same after a restart of the server; a
   * stopped or failed crawl keeps the earlier one; the Date of 0 before the first such crawl and
   * after {@link #removeAllCrawledDocuments}. A database crawler: when the last run of that
   * crawl's statement began selecting, the time {@code [[LCT]]} stands for. The statistics keep
   * the start and end of the last crawl, however it ended.
   */
  Date getLastCrawledTime() throws RemoteException, ServerException;

  /**
   * The counts of the last (or the running) crawl, as {@link CrawlerStats} says for each type of
   * crawler; a counter the crawler's type does not keep is {@link CrawlerStats#NOT_REPORTED}.
   */
  CrawlerStats getCrawlerStats() throws RemoteException, ServerException;
}
