package com.toveld.server;

import java.rmi.RemoteException;

/** A crawler of web sites (type 0). */
public interface HttpCrawler extends Crawler {
  boolean getDeleteOnMissingSource() throws RemoteException, ServerException;

  void setDeleteOnMissingSource(boolean value) throws RemoteException, ServerException;

  String getRootURL() throws RemoteException, ServerException;

  String[] getURLFilters() throws RemoteException, ServerException;

  boolean getDisallowURLsToCGI() throws RemoteException, ServerException;

  boolean getDisallowURLsWithQuery() throws RemoteException, ServerException;

  boolean getDisallowFrontPageDirs() throws RemoteException, ServerException;

  boolean getFilterLotusDominoLinks() throws RemoteException, ServerException;

  String getAgentName() throws RemoteException, ServerException;

  int getMaxSimultaneousConnections() throws RemoteException, ServerException;

  int getNumberOfRetries() throws RemoteException, ServerException;

  int getHTTPConnectionTimeout() throws RemoteException, ServerException;

  int getSleepTimeBetweenRequests() throws RemoteException, ServerException;

  boolean getIgnoreRobotsTxt() throws RemoteException, ServerException;

  boolean getIgnoreDocumentDirectives() throws RemoteException, ServerException;

  boolean getIndexSSL() throws RemoteException, ServerException;

  String getProxyName() throws RemoteException, ServerException;

  String getProxyUserName() throws RemoteException, ServerException;

  /** Always empty: the stored password is never handed out. */
  String getProxyPassword() throws RemoteException, ServerException;

  int getMaxHopsFromRoot() throws RemoteException, ServerException;

  boolean getManuallyDeleteOldDocuments() throws RemoteException, ServerException;

  /** "http://" is put in front of a URL without it; null changes nothing. */
  void setRootURL(String value) throws RemoteException, ServerException;

  /** Replaces the filter rules; null removes them all, a null element is skipped. */
  void setURLFilters(String[] rules) throws RemoteException, ServerException;

  void setDisallowURLsToCGI(boolean value) throws RemoteException, ServerException;

  void setDisallowURLsWithQuery(boolean value) throws RemoteException, ServerException;

  void setDisallowFrontPageDirs(boolean value) throws RemoteException, ServerException;

  void setFilterLotusDominoLinks(boolean value) throws RemoteException, ServerException;

  void setAgentName(String value) throws RemoteException, ServerException;

  void setMaxSimultaneousConnections(int value) throws RemoteException, ServerException;

  void setNumberOfRetries(int value) throws RemoteException, ServerException;

  void setHTTPConnectionTimeout(int value) throws RemoteException, ServerException;

  void setSleepTimeBetweenRequests(int value) throws RemoteException, ServerException;

  void setIgnoreRobotsTxt(boolean value) throws RemoteException, ServerException;

  void setIgnoreDocumentDirectives(boolean value) throws RemoteException, ServerException;

  void setIndexSSL(boolean value) throws RemoteException, ServerException;

  void setProxyName(String value) throws RemoteException, ServerException;

  void setProxyUserName(String value) throws RemoteException, ServerException;

  void setProxyPassword(String value) throws RemoteException, ServerException;

  void setMaxHopsFromRoot(int value) throws RemoteException, ServerException;

  void setManuallyDeleteOldDocuments(boolean value) throws RemoteException, ServerException;

  /** The crawl database: the collection's folder, the crawler's name and ".db". */
  String getPathToDB() throws RemoteException, ServerException;
}
