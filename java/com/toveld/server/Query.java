package com.toveld.server;

import java.io.Serializable;

/** The options of one search; a null text counts as "". */
public class Query implements Serializable {
  private static final long serialVersionUID = 1L;
  public String query;
  /** A second query every result must also match. */
  public String filters;
  /** The dimension selection, read when {@code wantsTopics} is set. */
  public String topicFilters;
  public boolean wantsTopics;
  /** 0 plain language, 1 boolean or, 2 any word, 3 all words, 4 phrase, 5 boolean and. */
  public int queryType;
  public int sortCriteria;
  public int sortDirection;
  public int language;
  /** The attribute sorted by when sorting by an attribute. */
  public String sortAttribute;
  public int numPassages = 1;
  /** The search filter to apply; 0 for none. */
  public int filterID;
  /** The value handed to the search filter. */
  public int filterContext;
  public boolean clusterResults;

  public Query() {}
}
