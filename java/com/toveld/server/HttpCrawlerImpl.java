package com.toveld.server;

import java.util.Date;

/** A web crawler, all given by native code through the cell in {@code peer}. */
public class HttpCrawlerImpl implements HttpCrawler {
  /** The server's cell for this object; it lasts as long as the server. */
  private long peer;

  /** Exported to RMI clients when the server is published, as it is handed out. */
  public HttpCrawlerImpl() {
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
  public native String getRootURL() throws ServerException;

  @Override
  public native String[] getURLFilters() throws ServerException;

  @Override
  public native boolean getDisallowURLsToCGI() throws ServerException;

  @Override
  public native boolean getDisallowURLsWithQuery() throws ServerException;

  @Override
  public native boolean getDisallowFrontPageDirs() throws ServerException;

  @Override
  public native boolean getFilterLotusDominoLinks() throws ServerException;

  @Override
  public native String getAgentName() throws ServerException;

  @Override
  public native int getMaxSimultaneousConnections() throws ServerException;

  @Override
  public native int getNumberOfRetries() throws ServerException;

  @Override
  public native int getHTTPConnectionTimeout() throws ServerException;

  @Override
  public native int getSleepTimeBetweenRequests() throws ServerException;

  @Override
  public native boolean getIgnoreRobotsTxt() throws ServerException;

  @Override
  public native boolean getIgnoreDocumentDirectives() throws ServerException;

  @Override
  public native boolean getIndexSSL() throws ServerException;

  @Override
  public native String getProxyName() throws ServerException;

  @Override
  public native String getProxyUserName() throws ServerException;

  @Override
  public native String getProxyPassword() throws ServerException;

  @Override
  public native int getMaxHopsFromRoot() throws ServerException;

  @Override
  public native boolean getManuallyDeleteOldDocuments() throws ServerException;

  @Override
  public native void setRootURL(String value) throws ServerException;

  @Override
  public native void setURLFilters(String[] rules) throws ServerException;

  @Override
  public native void setDisallowURLsToCGI(boolean value) throws ServerException;

  @Override
  public native void setDisallowURLsWithQuery(boolean value) throws ServerException;

  @Override
  public native void setDisallowFrontPageDirs(boolean value) throws ServerException;

  @Override
  public native void setFilterLotusDominoLinks(boolean value) throws ServerException;

  @Override
  public native void setAgentName(String value) throws ServerException;

  @Override
  public native void setMaxSimultaneousConnections(int value) throws ServerException;

  @Override
  public native void setNumberOfRetries(int value) throws ServerException;

  @Override
  public native void setHTTPConnectionTimeout(int value) throws ServerException;

  @Override
  public native void setSleepTimeBetweenRequests(int value) throws ServerException;

  @Override
  public native void setIgnoreRobotsTxt(boolean value) throws ServerException;

  @Override
  public native void setIgnoreDocumentDirectives(boolean value) throws ServerException;

  @Override
  public native void setIndexSSL(boolean value) throws ServerException;

  @Override
  public native void setProxyName(String value) throws ServerException;

  @Override
  public native void setProxyUserName(String value) throws ServerException;

  @Override
  public native void setProxyPassword(String value) throws ServerException;

  @Override
  public native void setMaxHopsFromRoot(int value) throws ServerException;

  @Override
  public native void setManuallyDeleteOldDocuments(boolean value) throws ServerException;

  @Override
  public native String getPathToDB() throws ServerException;
}
