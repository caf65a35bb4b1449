package com.toveld.server;

import java.io.Serializable;
import java.rmi.Remote;
import java.rmi.RemoteException;

/** What the server knows of itself, and its reloads. */
public interface Server extends Remote {
  /** A crawler type. */
  static class CrawlerInfo implements Serializable {
    private static final long serialVersionUID = 1L;
    public int id;
    public String name;
  }

  /** A language the server indexes. */
  static class LanguageInfo implements Serializable {
    private static final long serialVersionUID = 1L;
    public int id;
    public String name;
  }

  /** A character encoding a document may be in. */
  static class CharacterEncodingInfo implements Serializable {
    private static final long serialVersionUID = 1L;
    public int id;
    public String name;
    public String description;
  }

  /** A configured search filter. */
  static class SearchFilterInfo implements Serializable {
    private static final long serialVersionUID = 1L;
    public int id;
    public String name;
    public String description;
  }

  CrawlerInfo[] getAvailableCrawlers() throws RemoteException, ServerException;

  LanguageInfo[] getAvailableLanguages() throws RemoteException, ServerException;

  CharacterEncodingInfo[] getAvailableEncodings() throws RemoteException, ServerException;

  String[] getMimeTypes() throws RemoteException, ServerException;

  /** Pairs of a file extension and its MIME type. */
  String[][] getExtensionMimeTypeMapping() throws RemoteException, ServerException;

  void reloadCrawlers() throws RemoteException, ServerException;

  void reloadParsers() throws RemoteException, ServerException;

  SearchFilterInfo[] getAvailableSearchFilters() throws RemoteException, ServerException;

  void reloadSearchFilters() throws RemoteException, ServerException;
}
