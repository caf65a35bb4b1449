package com.toveld.server;

import java.util.Date;

/** A Java crawler, all given by native code through the cell in {@code peer}. */
public class JavaCrawlerImpl implements JavaCrawler {
  /** The server's cell for this object; it lasts as long as the server. */
  private long peer;

  /** Exported to RMI clients when the server is published, as it is handed out. */
  public JavaCrawlerImpl() {
    RmiPublication.exportIfPublished(this);
  }

  @Override
  public native int addCrawlSchedule(int type, int param, int hour, int minute) throws ServerException;

  @Override
  public native int getDefaultCharacterEncoding() throws ServerException;

  @Override
  public native int getDefaultLanguage() throws ServerException;

  @Override
  public native JavaCrawlerParameterInfo[] getParameterInfo() throws ServerException;

  @Override
  public native Date getLastCrawledTime() throws ServerException;

  @Override
  public native String getName() throws ServerException;

  @Override
  public native Date getNextScheduledTime() throws ServerException;

  @Override
  public native boolean getOptimizeAfterCrawl() throws ServerException;

  @Override
  public native void setParameterValues(String[] names, Object[] values) throws ServerException;

  @Override
  public native ScheduleInfo[] getScheduledTimes() throws ServerException;

  @Override
  public native int getStatus() throws ServerException;

  @Override
  public native int getType() throws ServerException;

  @Override
  public native void pause() throws ServerException;

  @Override
  public native void removeAllCrawledDocuments() throws ServerException;

  @Override
  public native void removeAllSchedules() throws ServerException;

  @Override
  public native boolean removeCrawlSchedule(int scheduleId) throws ServerException;

  @Override
  public native void resume() throws ServerException;

  @Override
  public native void setDefaultCharacterEncoding(int encoding) throws ServerException;

  @Override
  public native void setDefaultLanguage(int language) throws ServerException;

  @Override
  public native void setOptimizeAfterCrawl(boolean value) throws ServerException;

  @Override
  public native void start(boolean smartRecrawl) throws ServerException;

  @Override
  public native void stop() throws ServerException;

  @Override
  public native CrawlerStats getCrawlerStats() throws ServerException;

  @Override
  public native void reinitializeCrawler() throws ServerException;
}
