package com.toveld.server;

import java.rmi.Remote;
import java.rmi.RemoteException;
import java.util.Date;

/**
 * One crawler of a collection, as {@link Collection#getCrawler} and {@link
 * Collection#createCrawler} hand it out. Its class follows the crawler's type.
 */
public interface Crawler extends Remote {
  String getName() throws RemoteException, ServerException;

  /** 0 stopped, 1 running, 2 paused, 3 stopping, 4 shutting down. */
  int getStatus() throws RemoteException, ServerException;

  /** 0 web, 1 directory, 2 database, 100 to 199 a Java crawler type. */
  int getType() throws RemoteException, ServerException;

  int getDefaultLanguage() throws RemoteException, ServerException;

  void setDefaultLanguage(int language) throws RemoteException, ServerException;

  int getDefaultCharacterEncoding() throws RemoteException, ServerException;

  void setDefaultCharacterEncoding(int encoding) throws RemoteException, ServerException;

  boolean getOptimizeAfterCrawl() throws RemoteException, ServerException;

  void setOptimizeAfterCrawl(boolean value) throws RemoteException, ServerException;

  /** Starts a crawl when the crawler is stopped; {@code smartRecrawl} crawls only what changed. */
  void start(boolean smartRecrawl) throws RemoteException, ServerException;

  void stop() throws RemoteException, ServerException;

  void pause() throws RemoteException, ServerException;

  void resume() throws RemoteException, ServerException;

  void removeAllCrawledDocuments() throws RemoteException, ServerException;

  /** Kinds: 0 daily, 1 weekly, 2 monthly, 3 every {@code param} minutes; gives the schedule id. */
  int addCrawlSchedule(int type, int param, int hour, int minute) throws RemoteException, ServerException;

  /** False when no schedule has the id. */
  boolean removeCrawlSchedule(int scheduleId) throws RemoteException, ServerException;

  void removeAllSchedules() throws RemoteException, ServerException;

  /** Null when the crawler has no schedule. */
  ScheduleInfo[] getScheduledTimes() throws RemoteException, ServerException;

  /** The Date of 0 when no run is due. */
  Date getNextScheduledTime() throws RemoteException, ServerException;

  /** The Date of 0 before the first crawl. */
  Date getLastCrawledTime() throws RemoteException, ServerException;

  CrawlerStats getCrawlerStats() throws RemoteException, ServerException;
}
