package com.toveld.server;

import java.rmi.RemoteException;

/** A crawler of the rows of an SQL query (type 2). */
public interface DatabaseCrawler extends Crawler {
  boolean getDeleteOnMissingSource() throws RemoteException, ServerException;

  void setDeleteOnMissingSource(boolean value) throws RemoteException, ServerException;

  String getUserName() throws RemoteException, ServerException;

  void setUserName(String value) throws RemoteException, ServerException;

  /** Always empty: the stored password is never handed out. */
  String getPassword() throws RemoteException, ServerException;

  void setPassword(String value) throws RemoteException, ServerException;

  String getConnectionString() throws RemoteException, ServerException;

  void setConnectionString(String value) throws RemoteException, ServerException;

  String getSql() throws RemoteException, ServerException;

  void setSql(String value) throws RemoteException, ServerException;

  boolean getDeleteBeforeCrawl() throws RemoteException, ServerException;

  void setDeleteBeforeCrawl(boolean value) throws RemoteException, ServerException;

  /** What the rows' "__filename" values are put behind. */
  String getRootDirectory() throws RemoteException, ServerException;

  void setRootDirectory(String value) throws RemoteException, ServerException;

  /** Runs the query once: its columns and at most 5 rows, as text. */
  DatabaseCrawlerTestResults getTestResults() throws RemoteException, ServerException;

  /** 0: the body column is plain text; any other value: HTML. */
  int getBodyType() throws RemoteException, ServerException;

  void setBodyType(int value) throws RemoteException, ServerException;
}
