package com.toveld.server;

import java.io.Serializable;
import java.rmi.Remote;
import java.rmi.RemoteException;

/**
 * What the server knows of itself, and its reloads. Clients find it in the server's RMI registry
 * under the name "ToveldServer".
 *
 * <p>Errors: every method throws {@link RemoteException} when the server cannot be reached, and
 * {@link ServerException} with the server's message when it refuses the call ("The server is
 * stopping; the request was not carried out" while it stops).
 */
public interface Server extends Remote {
  /** A crawler type: its number (<a href="doc-files/codes.html#crawler-types">crawler types</a>) and name. */
  static class CrawlerInfo implements Serializable {
    private static final long serialVersionUID = 1L;
    /** The type number {@link Collection#createCrawler} takes. */
    public int id;
    /** The type's name, such as "Web Crawler". */
    public String name;
  }

  /** A language the server indexes (<a href="doc-files/codes.html#languages">languages</a>). */
  static class LanguageInfo implements Serializable {
    private static final long serialVersionUID = 1L;
    /** The language number. */
    public int id;
    /** The language's name, such as "English". */
    public String name;
  }

  /** A character encoding a document may be in (<a href="doc-files/codes.html#character-encodings">character encodings</a>). */
  static class CharacterEncodingInfo implements Serializable {
    private static final long serialVersionUID = 1L;
    /** The encoding number. */
    public int id;
    /** The charset name, such as "UTF-8". */
    public String name;
    /** A description to show, such as "Unicode (UTF-8)". */
    public String description;
  }

  /** A search filter of {@code conf/filters.xml}. */
  static class SearchFilterInfo implements Serializable {
    private static final long serialVersionUID = 1L;
    /** The FilterID that {@link Query#filterID} names. */
    public int id;
    /** The filter's Name. */
    public String name;
    /** The filter's Description. */
    public String description;
  }

  /** The crawler types: the three built in and the Java crawler types that could be loaded. */
  CrawlerInfo[] getAvailableCrawlers() throws RemoteException, ServerException;

  /** The languages 0 to 7. */
  LanguageInfo[] getAvailableLanguages() throws RemoteException, ServerException;

  /** The character encodings 0 to 62. */
  CharacterEncodingInfo[] getAvailableEncodings() throws RemoteException, ServerException;

  /** The MIME types {@code conf/parsers.xml} gives a parser. */
  String[] getMimeTypes() throws RemoteException, ServerException;

  /** Pairs of a file extension and its MIME type, as {@code conf/parsers.xml} maps them. */
  String[][] getExtensionMimeTypeMapping() throws RemoteException, ServerException;

  /**
   * Reads {@code conf/crawlers.xml} again: new Java crawler types are offered, and crawlers of a
   * changed type get its new class at their next load. A type that cannot be loaded is not offered
   * and the general log says why.
   */
  void reloadCrawlers() throws RemoteException, ServerException;

  /**
   * Reads {@code conf/parsers.xml} again: the crawls that start afterwards parse the file
   * extensions and MIME types it maps now.
   */
  void reloadParsers() throws RemoteException, ServerException;

  /**
   * The search filters of {@code conf/filters.xml} that can be used: a Java filter whose object
   * cannot be made from its jar is left out (the general log says why), as a crawler type that
   * cannot be loaded is left out of {@link #getAvailableCrawlers}.
   */
  SearchFilterInfo[] getAvailableSearchFilters() throws RemoteException, ServerException;

  /** Reads {@code conf/filters.xml} again; searches after it use the filters it names now. */
  void reloadSearchFilters() throws RemoteException, ServerException;
}
