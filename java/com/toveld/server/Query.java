package com.toveld.server;

import java.io.Serializable;

/**
 * The options of one search ({@link Collection#search}, {@link Collection#searchXml}). A null
 * text counts as "". The numbers its fields take are listed in <a
 * href="doc-files/codes.html">Numeric codes</a>.
 */
public class Query implements Serializable {
  private static final long serialVersionUID = 1L;
  /** The query text, read as {@link #queryType} says. */
  public String query;
  /** A second query, in the query language, that every result must also match; "" or null for none. */
  public String filters;
  /**
   * The dimension selection ("NAME|n:ID:ID;NAME2|a:ID"), read when {@link #wantsTopics} is set:
   * the documents that carry every value named, of one dimension or of several (two values of a
   * dimension that has one value per document select none).
   */
  public String topicFilters;
  /** Count the documents of each dimension value ({@link SearchResults#topicsResults}). */
  public boolean wantsTopics;
  /**
   * 0 plain language (the default), 1 boolean or, 2 any word, 3 all words, 4 phrase, 5 boolean
   * and (<a href="doc-files/codes.html#query-types">query types</a>). A plain-language or any-word
   * query searches only its 15 heaviest words (the rarest in the collection), so that a document
   * holding only lighter ones is not found; the other types search every word.
   */
  public int queryType;
  /**
   * 0 by score (the default), 1 by the attribute {@link #sortAttribute}, 2 by hits (<a
   * href="doc-files/codes.html#sort-criteria-and-directions">sort criteria</a>).
   */
  public int sortCriteria;
  /** 0 descending (the default), 1 ascending. */
  public int sortDirection;
  /**
   * The language the query's words are cut and stemmed in; the documents' language to find their
   * words (<a href="doc-files/codes.html#languages">languages</a>; 0 English by default).
   */
  public int language;
  /** The attribute sorted by when {@link #sortCriteria} is 1; a sortable one. */
  public String sortAttribute;
  /** The passages returned with each result (1 by default; 0 none). */
  public int numPassages = 1;
  /** The FilterID of the search filter to apply ({@code conf/filters.xml}); 0 for none. */
  public int filterID;
  /** The value handed to the search filter's {@link com.toveld.SearchFilter#setFilterContext}. */
  public int filterContext;
  /**
   * Group the best results into clusters of words ({@link SearchResults#clusters}), in a
   * collection that keeps related words.
   */
  public boolean clusterResults;

  /** A plain-language query of "" with every default. */
  public Query() {}
}
