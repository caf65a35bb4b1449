package com.toveld;

/**
 * A search filter: told the context of a query once, then asked about each
 * candidate document of that query. allowDocument is called from several
 * threads of one search at once.
 */
public interface SearchFilter {
  void setFilterContext(int context);

  /** True keeps the document (given by its stored context number). */
  boolean allowDocument(int document);
}
