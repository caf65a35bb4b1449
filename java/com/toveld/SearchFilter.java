package com.toveld;

/**
 * A search filter: it decides, for each candidate document of a search, whether the search may
 * return it. A class that implements it, with a public constructor without arguments, in a jar
 * of the server's {@code filters/} folder, named by a FilterID of {@code conf/filters.xml}, is
 * applied by the searches whose {@link com.toveld.server.Query#filterID} names it.
 *
 * <p>The server makes one object per search running at once and reuses each for later searches.
 * An exception thrown by {@link #allowDocument} refuses that document and is logged.
 */
public interface SearchFilter {
  /**
   * Called first in each search, with the query's {@link com.toveld.server.Query#filterContext}.
   * An exception it throws fails the search, with the exception's class and message.
   */
  void setFilterContext(int context);

  /**
   * True keeps the document, given by its "__context" attribute (0 for a document without one).
   * Called from several threads of one search at once.
   */
  boolean allowDocument(int document);
}
