package com.toveld.server;

import java.rmi.RemoteException;

/**
 * A crawler of the rows of an SQL statement over ODBC (type 2): each row is a document, by column
 * name: "__url" (required) identifies it, "__body" is its text (or "__filename" a file below
 * {@link #getRootDirectory} to parse; refused while no root directory is set), "__title" its
 * title, and every other column an attribute of that name. "[[LCT]]" in the statement stands for
 * the last crawl time as an ODBC timestamp in UTC: when the last run of the statement, in the last
 * crawl that read every row it selected, began selecting (a statement with "[[LCT]]" runs again
 * until a run selects nothing new), so that a row changed while that crawl ran is selected again;
 * {@link #getLastCrawledTime} gives the same time.
 * Errors as {@link Crawler} says.
 */
public interface DatabaseCrawler extends Crawler {
  /** Kept and reported only: the crawl removes no document of a vanished row. */
  boolean getDeleteOnMissingSource() throws RemoteException, ServerException;

  /** See {@link #getDeleteOnMissingSource}. */
  void setDeleteOnMissingSource(boolean value) throws RemoteException, ServerException;

  /** The user name, appended to the connection string as its UID. */
  String getUserName() throws RemoteException, ServerException;

  /** See {@link #getUserName}; fails for a name that holds the character U+0000. */
  void setUserName(String value) throws RemoteException, ServerException;

  /** Always empty: the stored password is never handed out. */
  String getPassword() throws RemoteException, ServerException;

  /**
   * The password, appended to the connection string as its PWD and stored encrypted with the
   * installation's key. Fails when the key cannot be read or made and for a password that holds
   * the character U+0000.
   */
  void setPassword(String value) throws RemoteException, ServerException;

  /** The ODBC connection string, such as "Driver=SQLite3;Database=/tmp/packages.db;". */
  String getConnectionString() throws RemoteException, ServerException;

  /**
   * See {@link #getConnectionString}; end it with ";" so that the user name and password can
   * follow. Stored encrypted with the installation's key, as the password is, for it may hold a
   * password of its own ("PWD=..."). Fails when the key cannot be read or made and for a text that
   * holds the character U+0000.
   */
  void setConnectionString(String value) throws RemoteException, ServerException;

  /** The SQL statement whose rows are crawled. */
  String getSql() throws RemoteException, ServerException;

  /** See {@link #getSql}; fails for a statement that holds the character U+0000. */
  void setSql(String value) throws RemoteException, ServerException;

  /**
   * Whether every crawl first removes all the documents this crawler added and sets the last crawl
   * time back to 1970, so that {@code [[LCT]]} selects every row again (false by default).
   */
  boolean getDeleteBeforeCrawl() throws RemoteException, ServerException;

  /** See {@link #getDeleteBeforeCrawl}. */
  void setDeleteBeforeCrawl(boolean value) throws RemoteException, ServerException;

  /** The folder the rows' "__filename" values are put behind; a file outside it is not read. */
  String getRootDirectory() throws RemoteException, ServerException;

  /** See {@link #getRootDirectory}; fails for a folder with a control character. */
  void setRootDirectory(String value) throws RemoteException, ServerException;

  /**
   * Runs the statement once and gives its columns and at most 5 rows, as text. Fails with
   * "Database error: ..." and the driver's message when the connection or the statement fails.
   */
  DatabaseCrawlerTestResults getTestResults() throws RemoteException, ServerException;

  /** 0 (the default): a long text "__body" column is plain text; any other value: HTML, parsed as a page. */
  int getBodyType() throws RemoteException, ServerException;

  /** See {@link #getBodyType}. */
  void setBodyType(int value) throws RemoteException, ServerException;
}
