package com.toveld.server;

import java.util.Date;

/** A database crawler, all given by native code through the cell in {@code peer}. */
public class DatabaseCrawlerImpl implements DatabaseCrawler {
  /** The server's cell for this object; it lasts as long as the server. */
  private long peer;

  /** Exported to RMI clients when the server is published, as it is handed out. */
  public DatabaseCrawlerImpl() {
    RmiPublication.exportIfPublished(this);
  }

  @Override
  public native int addCrawlSchedule(int type, int param, int hour, int minute) throws ServerException;

  @Override
  public native int getDefaultCharacterEncoding() throws ServerException;

  @Override
  public native int getDefaultLanguage() throws ServerException;

  @Override
  public native CrawlerStats getCrawlerStats() throws ServerException;

  @Override
  public native Date getLastCrawledTime() throws ServerException;

  @Override
  public native String getName() throws ServerException;

  @Override
  public native Date getNextScheduledTime() throws ServerException;

  @Override
  public native boolean getOptimizeAfterCrawl() throws ServerException;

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
  public native boolean getDeleteOnMissingSource() throws ServerException;

  @Override
  public native void setDeleteOnMissingSource(boolean value) throws ServerException;

  @Override
  public native String getUserName() throws ServerException;

  @Override
  public native void setUserName(String value) throws ServerException;

  @Override
  public native String getPassword() throws ServerException;

  @Override
  public native void setPassword(String value) throws ServerException;

  @Override
  public native String getConnectionString() throws ServerException;

  @Override
  public native void setConnectionString(String value) throws ServerException;

  @Override
  public native String getSql() throws ServerException;

  @Override
  public native void setSql(String value) throws ServerException;

  @Override
  public native boolean getDeleteBeforeCrawl() throws ServerException;

  @Override
  public native void setDeleteBeforeCrawl(boolean value) throws ServerException;

  @Override
  public native String getRootDirectory() throws ServerException;

  @Override
  public native void setRootDirectory(String value) throws ServerException;

  @Override
  public native DatabaseCrawlerTestResults getTestResults() throws ServerException;

  @Override
  public native int getBodyType() throws ServerException;

  @Override
  public native void setBodyType(int value) throws ServerException;
}
